/*
 * Downloads one image from a signed storage address, without cookies, and returns its bytes or a
 * failure. The address is checked first; then a timer and a size cap watch the reply through
 * handlers that only set a flag and abort, and the outcome is judged after the reply has finished.
 * The kind of failure matters: loadSticker returns a network failure as it is, but reads the set
 * again after others.
 */
#include "features/stickers/data/sticker_image_client.h"

#include "core/diagnostics/developer_log.h"
#include "core/security/tls_trust.h"
#include "core/utils/signal_wait.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <nlohmann/json.hpp>

namespace talvio {

namespace {

const QString kStickerImageLog = QStringLiteral("talvio.stickers");

// 502, 503 and 504 count as no connection unless the body names an error code.
bool stickerGatewayWithoutCode(int status, const QByteArray& body) {
  if (status != 502 && status != 503 && status != 504) return false;
  // Parsing runs without exceptions, so a body that is not JSON comes back as discarded. A 503
  // with an HTML page therefore counts as no connection.
  const auto parsed = nlohmann::json::parse(body.constBegin(), body.constEnd(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return true;
  const auto code = parsed.find("code");
  return code == parsed.end() || code->is_null();
}

}  // namespace

StickerImageClient::StickerImageClient(StorageAddressRule rule, qint64 maxBytes)
    : rule_(rule),
      maxBytes_(maxBytes),
      ssl_(backendSslConfiguration()),
      network_(std::make_unique<QNetworkAccessManager>()) {
  // Zero turns off Qt's own transfer timeout; the timer in download() takes its place.
  network_->setTransferTimeout(0);
}

StickerImageClient::~StickerImageClient() = default;

// Read only when a download starts, so running ones go on to their end.
void StickerImageClient::close() { closed_ = true; }

QCoro::Task<Result<QByteArray>> StickerImageClient::download(QString address) {
  const QUrl url(address, QUrl::StrictMode);
  if (closed_ || !isAllowedStorageAddress(url, rule_)) {
    developerLog(kStickerImageLog, 900, QStringLiteral("sticker image address refused"));
    co_return Err{AppFailure::notFound()};
  }
  QNetworkRequest request(url);
  request.setSslConfiguration(ssl_);
  // A signed address is fetched as it is: never another one it points to.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  // The coroutine may resume inside the reply's finished signal, where a direct delete would
  // destroy the sender, so deletion waits for the event loop.
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(network_->get(request),
                                                                  [](QNetworkReply* r) { r->deleteLater(); });
  // A body of exactly the cap fits, and a larger one cannot pile up in memory.
  reply->setReadBufferSize(maxBytes_ + 1);
  bool timedOut = false;
  bool tooLarge = false;
  QTimer timer;
  timer.setSingleShot(true);
  QNetworkReply* raw = reply.get();
  QObject::connect(&timer, &QTimer::timeout, raw, [&timedOut, raw] {
    timedOut = true;
    raw->abort();
  });
  // connectTimeout runs until the headers arrive. Then receiveTimeout restarts with each progress
  // signal, so a slow download that keeps moving is not cut off.
  timer.start(std::chrono::milliseconds(connectTimeout));
  const qint64 cap = maxBytes_;
  QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [&timer, &tooLarge, raw, cap] {
    timer.start(std::chrono::milliseconds(receiveTimeout));
    const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
    // Stops a declared oversize early; the progress handler covers answers that declare no length.
    if (length.isValid() && length.toLongLong() > cap) {
      tooLarge = true;
      raw->abort();
    }
  });
  QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [&timer, &tooLarge, raw, cap](qint64 received, qint64) {
    timer.start(std::chrono::milliseconds(receiveTimeout));
    if (received > cap) {
      tooLarge = true;
      raw->abort();
    }
  });
  // If the reply has already finished, its signal will not come again and the wait would not end.
  if (!raw->isFinished()) {
    auto finishing = awaitSignal(raw, &QNetworkReply::finished);
    co_await std::move(finishing);
  }
  timer.stop();
  // The handlers refer to locals of this coroutine, while the reply lives on until its deferred
  // deletion.
  QObject::disconnect(raw, nullptr, nullptr, nullptr);
  QObject::disconnect(&timer, nullptr, nullptr, nullptr);
  // Tested before the status, so that an abort for size is not taken for a network failure.
  if (tooLarge) {
    developerLog(kStickerImageLog, 900, QStringLiteral("sticker image refused: too large"));
    co_return Err{AppFailure::notFound()};
  }
  const QVariant statusValue = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // A timeout while receiving leaves a valid status behind, so the flag is tested as well.
  if (timedOut || !statusValue.isValid()) co_return Err{AppFailure::network()};
  const int status = statusValue.toInt();
  const QByteArray body = raw->readAll();
  // Redirects are not followed, so a 3xx answer ends here too.
  if (status < 200 || status >= 300) {
    if (stickerGatewayWithoutCode(status, body)) co_return Err{AppFailure::network()};
    developerLog(kStickerImageLog, 900, QStringLiteral("sticker image refused: %1").arg(status));
    co_return Err{AppFailure::notFound()};
  }
  // A transfer can break after a 2xx status, and the partial body must not pass as an image.
  if (raw->error() != QNetworkReply::NoError) {
    developerLog(kStickerImageLog, 900,
                 QStringLiteral("sticker image unreadable: %1").arg(QString::number(int(raw->error()))));
    co_return Err{AppFailure::unknown(QStringLiteral("sticker image"))};
  }
  if (body.isEmpty() || body.size() > maxBytes_) co_return Err{AppFailure::notFound()};
  co_return Ok{body};
}

}  // namespace talvio
