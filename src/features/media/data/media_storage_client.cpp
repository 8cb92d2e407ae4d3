#include "features/media/data/media_storage_client.h"

#include "core/security/tls_trust.h"
#include "core/utils/signal_wait.h"

#include <QBuffer>
#include <QCoroTask>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSaveFile>

#include <algorithm>

namespace talvio {

namespace {

// An error answer's body is read only for its error code.
constexpr qint64 kStorageErrorBodyLimit = 64 * 1024;
// What the network layer may hold ahead of us: a download waits for its
// reader instead of filling memory.
constexpr qint64 kStorageReadBuffer = 1024 * 1024;
constexpr int kStorageMaxRedirects = 5;

bool storageHeaderTokenChar(QChar c) {
  if (c.unicode() > 127) return false;
  if (c.isLetterOrNumber()) return true;
  static const QString extra = QStringLiteral("!#$%&'*+-.^_`|~");
  return extra.contains(c);
}

bool storageHeaderName(const QString& name) {
  return !name.isEmpty() && std::all_of(name.begin(), name.end(), storageHeaderTokenChar);
}

bool storageHeaderValue(const QString& value) {
  for (QChar c : value) {
    const char16_t u = c.unicode();
    if (u == u'\r' || u == u'\n' || u == u'\0') return false;
  }
  return true;
}

}  // namespace

std::chrono::milliseconds StorageTimeouts::overallFor(qint64 bytes) const {
  const qint64 rate = std::max<qint64>(1, slowestBytesPerSecond);
  // Whole milliseconds, rounded up; sizes are at most a few GiB, far from overflow.
  const qint64 moving = (std::max<qint64>(0, bytes) * 1000 + rate - 1) / rate;
  return connect + receive + std::chrono::milliseconds(moving);
}

std::optional<StringMap> storageHeadersToSend(const StringMap& given) {
  StringMap headers;
  for (const auto& [name, value] : given) {
    if (!storageHeaderName(name) || !storageHeaderValue(value)) return std::nullopt;
    const QString lower = name.toLower();
    if (lower == QLatin1String("host") || lower == QLatin1String("connection") ||
        lower == QLatin1String("transfer-encoding") || lower == QLatin1String("content-length")) {
      continue;
    }
    headers.append({lower, value});
  }
  return headers;
}

struct MediaStorageClient::Request {
  QByteArray method;
  QUrl url;
  StringMap headers;
  // The body to send, if any, and its length.
  std::unique_ptr<QIODevice> body;
  qint64 bodySize = -1;
  bool followRedirects = false;
  // The longest successful answer accepted (downloads).
  qint64 maxBytes = kStorageErrorBodyLimit;
  // Where a download goes: a file, else memory.
  std::unique_ptr<QSaveFile> file;
  StorageProgress sendProgress;
  StorageProgress receiveProgress;
  std::optional<CancelToken> cancel;
};

MediaStorageClient::MediaStorageClient(Options options)
    : options_(std::move(options)), clock_(options_.clock ? *options_.clock : Clock::current()), ssl_(options_.ssl) {}

MediaStorageClient::~MediaStorageClient() { closing_.cancel(); }

void MediaStorageClient::close() { closing_.cancel(); }

QCoro::Task<StorageOutcome> MediaStorageClient::upload(QByteArray method, QUrl url, StringMap headers, QString path,
                                                       qint64 size, StorageProgress progress,
                                                       std::optional<CancelToken> cancel) {
  auto request = std::make_shared<Request>();
  request->method = std::move(method);
  request->url = std::move(url);
  request->headers = std::move(headers);
  request->sendProgress = std::move(progress);
  request->cancel = std::move(cancel);
  auto file = std::make_unique<QFile>(path);
  if (!file->open(QIODevice::ReadOnly) || file->size() != size || file->isSequential()) {
    StorageOutcome outcome;
    outcome.refused = true;
    outcome.error = QNetworkReply::UnknownContentError;
    co_return outcome;
  }
  request->body = std::move(file);
  request->bodySize = size;
  auto running = run(std::move(request));
  co_return co_await std::move(running);
}

QCoro::Task<StorageOutcome> MediaStorageClient::uploadBytes(QByteArray method, QUrl url, StringMap headers,
                                                            QByteArray bytes, std::optional<CancelToken> cancel) {
  auto request = std::make_shared<Request>();
  request->method = std::move(method);
  request->url = std::move(url);
  request->headers = std::move(headers);
  request->cancel = std::move(cancel);
  request->bodySize = bytes.size();
  auto buffer = std::make_unique<QBuffer>();
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadOnly);
  request->body = std::move(buffer);
  auto running = run(std::move(request));
  co_return co_await std::move(running);
}

QCoro::Task<StorageOutcome> MediaStorageClient::download(QUrl url, qint64 maxBytes, StorageProgress progress,
                                                         std::optional<CancelToken> cancel) {
  auto request = std::make_shared<Request>();
  request->method = "GET";
  request->url = std::move(url);
  request->followRedirects = true;
  request->maxBytes = maxBytes;
  request->receiveProgress = std::move(progress);
  request->cancel = std::move(cancel);
  auto running = run(std::move(request));
  co_return co_await std::move(running);
}

QCoro::Task<StorageOutcome> MediaStorageClient::downloadToFile(QUrl url, QString path, qint64 maxBytes,
                                                               StorageProgress progress,
                                                               std::optional<CancelToken> cancel) {
  auto request = std::make_shared<Request>();
  request->method = "GET";
  request->url = std::move(url);
  request->followRedirects = true;
  request->maxBytes = maxBytes;
  request->receiveProgress = std::move(progress);
  request->cancel = std::move(cancel);
  request->file = std::make_unique<QSaveFile>(path);
  if (!request->file->open(QIODevice::WriteOnly)) {
    StorageOutcome outcome;
    outcome.writeFailed = true;
    co_return outcome;
  }
  auto running = run(std::move(request));
  co_return co_await std::move(running);
}

QCoro::Task<StorageOutcome> MediaStorageClient::run(std::shared_ptr<Request> request) {
  // A copy: it also tells whether the client went away during the wait below.
  const CancelToken closed = closing_;
  if (!ssl_) {
    auto preparing = awaitBackendSslConfiguration();
    QSslConfiguration ssl = co_await std::move(preparing);
    if (!closed.isCancelled() && !ssl_) ssl_ = std::move(ssl);
  }
  StorageOutcome outcome;
  if (closed.isCancelled() || (request->cancel && request->cancel->isCancelled())) {
    outcome.cancelled = true;
    if (request->file) request->file->cancelWriting();
    co_return outcome;
  }
  if (!isAllowedStorageAddress(request->url, options_.rule)) {
    outcome.refused = true;
    if (request->file) request->file->cancelWriting();
    co_return outcome;
  }
  if (!network_) {
    network_ = std::make_unique<QNetworkAccessManager>();
    // Our deadlines apply; Qt's inactivity timer would not bound a trickle.
    network_->setTransferTimeout(0);
  }
  QNetworkRequest http(request->url);
  http.setSslConfiguration(*ssl_);
  http.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  http.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  http.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  http.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  // Each redirect is checked against the rule before it is followed; uploads
  // follow none.
  http.setAttribute(QNetworkRequest::RedirectPolicyAttribute, request->followRedirects
                                                                  ? QNetworkRequest::UserVerifiedRedirectPolicy
                                                                  : QNetworkRequest::ManualRedirectPolicy);
  http.setMaximumRedirectsAllowed(kStorageMaxRedirects);
  for (const auto& [name, value] : request->headers) http.setRawHeader(name.toLatin1(), value.toUtf8());
  if (request->body) {
    http.setHeader(QNetworkRequest::ContentLengthHeader, request->bodySize);
    // Read from the file as it goes out, never copied whole first.
    http.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
  }

  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
      request->body ? network_->sendCustomRequest(http, request->method, request->body.get())
                    : network_->sendCustomRequest(http, request->method),
      [](QNetworkReply* r) { r->deleteLater(); });
  QNetworkReply* raw = reply.get();
  raw->setReadBufferSize(kStorageReadBuffer);
  // The reply reads its body in events of its own, some still queued when it
  // finishes (an aborted upload): the body goes with the reply, not before it.
  const bool uploading = request->body != nullptr;
  if (uploading) request->body.release()->setParent(raw);

  const StorageTimeouts limits = options_.timeouts;
  // One timer for the pause allowed now (connecting, then sending, then
  // receiving), restarted whenever a byte moves, and one for the whole request.
  std::unique_ptr<TimerHandle> idle;
  std::unique_ptr<TimerHandle> overall;
  const auto expire = [&outcome, raw] {
    outcome.timedOut = true;
    raw->abort();
  };
  bool connected = false;
  bool sent = false;
  const auto quietFor = [&](std::chrono::milliseconds limit) { idle = clock_.startTimer(limit, expire); };
  const auto allowFor = [&](qint64 bytes) { overall = clock_.startTimer(limits.overallFor(bytes), expire); };
  quietFor(limits.connect);
  allowFor(uploading ? request->bodySize : request->maxBytes);
  // A byte went out: the next may take `send`.
  const auto onSending = [&] {
    connected = true;
    if (!sent) quietFor(limits.send);
  };
  const auto onConnected = [&] {
    if (connected) return;
    onSending();
  };
  // The whole request is handed over. Bytes of a body may still sit in the
  // system's buffers, moving at the link's pace where nothing shows it: until
  // the answer begins, only the whole request's limit applies.
  const auto onSent = [&] {
    if (sent) return;
    connected = true;
    sent = true;
    if (uploading) {
      idle.reset();
    } else {
      quietFor(limits.receive);
    }
  };
  // A part of the answer came: the next may take `receive`.
  const auto onAnswer = [&] {
    connected = true;
    sent = true;
    quietFor(limits.receive);
  };
  qint64 lastSent = 0;

  qint64 received = 0;
  qint64 declared = -1;
  bool errorAnswer = false;
  const auto refuse = [&outcome, raw] {
    outcome.refused = true;
    raw->abort();
  };
  const auto drain = [&] {
    if (outcome.tooLarge || outcome.writeFailed) return;
    const QByteArray part = raw->readAll();
    if (part.isEmpty()) return;
    received += part.size();
    const qint64 limit = errorAnswer ? kStorageErrorBodyLimit : request->maxBytes;
    if (received > limit) {
      if (!errorAnswer) outcome.tooLarge = true;
      raw->abort();
      return;
    }
    if (!errorAnswer && request->file) {
      if (request->file->write(part) != part.size()) {
        outcome.writeFailed = true;
        raw->abort();
        return;
      }
    } else {
      outcome.body += part;
    }
    if (!errorAnswer && request->receiveProgress) request->receiveProgress(received, declared);
  };

  QList<QMetaObject::Connection> watching;
  watching << QObject::connect(raw, &QNetworkReply::encrypted, raw, [&] { onConnected(); });
  watching << QObject::connect(raw, &QNetworkReply::requestSent, raw, [&] { onSent(); });
  watching << QObject::connect(raw, &QNetworkReply::uploadProgress, raw, [&](qint64 done, qint64 total) {
    // Qt reports (0, 0) once a request is over: that is no progress.
    if (total <= 0) return;
    if (done > lastSent) {
      lastSent = done;
      onSending();
    }
    if (request->sendProgress) request->sendProgress(std::clamp<qint64>(done, 0, request->bodySize), request->bodySize);
    if (done >= request->bodySize && request->bodySize >= 0) onSent();
  });
  watching << QObject::connect(raw, &QNetworkReply::redirected, raw, [&](const QUrl& next) {
    if (!isAllowedStorageAddress(next, options_.rule)) {
      refuse();
      return;
    }
    Q_EMIT raw->redirectAllowed();
  });
  watching << QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [&] {
    onAnswer();
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    errorAnswer = status.isValid() && (status.toInt() < 200 || status.toInt() >= 300);
    const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
    declared = length.isValid() ? length.toLongLong() : -1;
    const qint64 limit = errorAnswer ? kStorageErrorBodyLimit : request->maxBytes;
    // A declared length over the limit ends the answer before its body.
    if (declared > limit) {
      if (!errorAnswer) outcome.tooLarge = true;
      raw->abort();
      return;
    }
    // A download's whole limit follows the length it says it has.
    if (!uploading && !errorAnswer && declared >= 0) allowFor(declared);
  });
  watching << QObject::connect(raw, &QIODevice::readyRead, raw, [&] {
    onAnswer();
    drain();
  });
  Subscription cancelling;
  if (request->cancel) {
    cancelling = request->cancel->whenCancelled([&outcome, raw] {
      outcome.cancelled = true;
      raw->abort();
    });
  }
  Subscription closing = closing_.whenCancelled([&outcome, raw] {
    outcome.cancelled = true;
    raw->abort();
  });

  if (!raw->isFinished()) {
    auto finishing = awaitSignal(raw, &QNetworkReply::finished);
    co_await std::move(finishing);
  }
  for (const auto& connection : watching) QObject::disconnect(connection);
  idle.reset();
  overall.reset();
  cancelling.cancel();
  closing.cancel();

  outcome.error = raw->error();
  const bool stopped = outcome.cancelled || outcome.timedOut || outcome.tooLarge || outcome.refused ||
                       outcome.writeFailed;
  if (!stopped) {
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int error = raw->error();
    // Network-layer errors (below 200) mean the answer did not arrive whole.
    if (status.isValid() && (error == QNetworkReply::NoError || error >= 200)) {
      errorAnswer = status.toInt() < 200 || status.toInt() >= 300;
      drain();
      if (!outcome.tooLarge && !outcome.writeFailed) outcome.status = status.toInt();
    }
  }
  if (request->file) {
    if (outcome.succeeded()) {
      if (!request->file->commit()) outcome.writeFailed = true;
    } else {
      request->file->cancelWriting();
    }
  }
  if (!outcome.status) outcome.body.clear();
  co_return outcome;
}

}  // namespace talvio
