#include "core/network/http_transport.h"

#include "core/network/answer_body.h"
#include "core/security/tls_trust.h"
#include "core/utils/signal_wait.h"

#include <QCoroFuture>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace talvio {

CancelToken::CancelToken() : state_(std::make_shared<State>()) {}

void CancelToken::cancel() {
  if (state_->cancelled) return;
  state_->cancelled = true;
  state_->signal.add(true);
}

bool CancelToken::isCancelled() const { return state_->cancelled; }

Subscription CancelToken::whenCancelled(std::function<void()> onCancel) const {
  return state_->signal.stream().listen([onCancel = std::move(onCancel)](const bool&) { onCancel(); });
}

QString networkErrorName(QNetworkReply::NetworkError error) {
  const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
  return name ? QString::fromLatin1(name) : QString::number(static_cast<int>(error));
}

namespace {

// Watches one reply: the phase time-outs, progress and cancellation. Phases
// only move forward, whatever order the signals arrive in.
class ReplyWatch {
 public:
  ReplyWatch(QNetworkReply* reply, const HttpCall& call, Clock& clock, HttpOutcome& outcome)
      : reply_(reply), call_(call), clock_(clock), outcome_(outcome) {
    // However steadily a slow server trickles, the request ends in time.
    deadline_ = clock_.startTimer(call.timeouts.total, [this] {
      const auto firing = std::move(deadline_);
      outcome_.timedOut = true;
      reply_->abort();
    });
    // An open connection may be reused: then the request goes out at once and
    // only the answer is awaited. A new connection announces itself.
    arm(call.body.isEmpty() ? call.timeouts.receive : call.timeouts.send);
    connections_ << QObject::connect(reply, &QNetworkReply::socketStartedConnecting,
                                     [this] { enter(Phase::connecting, call_.timeouts.connect); });
    // Once the connection is up, a request without a body is out at once.
    connections_ << QObject::connect(reply, &QNetworkReply::encrypted, [this] {
      if (call_.body.isEmpty()) {
        enter(Phase::receiving, call_.timeouts.receive);
      } else {
        enter(Phase::sending, call_.timeouts.send);
      }
    });
    connections_ << QObject::connect(reply, &QNetworkReply::requestSent,
                                     [this] { enter(Phase::receiving, call_.timeouts.receive); });
    connections_ << QObject::connect(reply, &QNetworkReply::uploadProgress, [this](qint64 sent, qint64 total) {
      if (call_.onSendProgress) call_.onSendProgress(sent, total);
      // Each part that goes out restarts the wait for the next.
      if (total > 0 && sent < total && phase_ <= Phase::sending) {
        phase_ = Phase::sending;
        arm(call_.timeouts.send);
      } else {
        enter(Phase::receiving, call_.timeouts.receive);
      }
    });
    connections_ << QObject::connect(reply, &QNetworkReply::metaDataChanged, [this] {
      // A declared length over the budget ends the answer before its body.
      const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
      if (length.isValid() && length.toLongLong() > call_.answerBudget) {
        overBudget();
        return;
      }
      answerMoved();
    });
    // Every part that arrives is counted here: progress signals are spaced out
    // and may come only after a flood has long passed the budget.
    connections_ << QObject::connect(reply, &QIODevice::readyRead, [this] {
      if (outcome_.tooLarge) return;
      const qint64 held = reply_->bytesAvailable();
      outcome_.receivedBytes = std::max(outcome_.receivedBytes, held);
      if (held > call_.answerBudget) {
        overBudget();
        return;
      }
      answerMoved();
    });
    connections_ << QObject::connect(reply, &QNetworkReply::downloadProgress, [this](qint64 got, qint64 total) {
      if (outcome_.tooLarge) return;
      outcome_.receivedBytes = std::max(outcome_.receivedBytes, got);
      if (got > call_.answerBudget) {
        overBudget();
        return;
      }
      if (call_.onReceiveProgress) call_.onReceiveProgress(got, total);
      answerMoved();
    });
    if (call.cancel) {
      cancelling_ = call.cancel->whenCancelled([this] {
        outcome_.cancelled = true;
        reply_->abort();
      });
    }
  }
  ~ReplyWatch() {
    for (const auto& c : connections_) QObject::disconnect(c);
  }
  ReplyWatch(const ReplyWatch&) = delete;
  ReplyWatch& operator=(const ReplyWatch&) = delete;

 private:
  enum class Phase { waiting, connecting, sending, receiving };

  void arm(std::chrono::milliseconds limit) {
    timer_ = clock_.startTimer(limit, [this] {
      const auto firing = std::move(timer_);
      outcome_.timedOut = true;
      reply_->abort();
    });
  }
  void enter(Phase phase, std::chrono::milliseconds limit) {
    if (phase <= phase_) return;
    phase_ = phase;
    arm(limit);
  }
  void overBudget() {
    outcome_.tooLarge = true;
    timer_.reset();
    deadline_.reset();
    reply_->abort();
  }
  // Each part of the answer restarts the wait for the next.
  void answerMoved() {
    phase_ = Phase::receiving;
    arm(call_.timeouts.receive);
  }

  QNetworkReply* reply_;
  const HttpCall& call_;
  Clock& clock_;
  HttpOutcome& outcome_;
  std::unique_ptr<TimerHandle> timer_;
  std::unique_ptr<TimerHandle> deadline_;
  Subscription cancelling_;
  QList<QMetaObject::Connection> connections_;
  Phase phase_ = Phase::waiting;
};

// Whether the reply carries the server's answer: a status, and at most an
// error that reports that status.
bool carriesAnswer(const QNetworkReply& reply) {
  if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return false;
  // Network-layer errors (below 200: connection, TLS, proxy) mean the answer
  // did not arrive whole; every other error just reports the status.
  const int error = reply.error();
  return error == QNetworkReply::NoError || error >= 200;
}

// Bodies from this size on are decoded on a worker thread, away from the UI.
constexpr qint64 kDecodeOnWorkerFrom = 256 * 1024;

QCoro::Task<HttpFailure::Answer> readAnswer(QNetworkReply& reply, bool plainText) {
  HttpFailure::Answer answer;
  answer.status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  for (const auto& [name, value] : reply.rawHeaderPairs()) {
    answer.headers[QString::fromLatin1(name).toLower()].append(QString::fromLatin1(value));
  }
  const QString type = reply.header(QNetworkRequest::ContentTypeHeader).toString().toLower();
  const bool json = !plainText && type.contains(QLatin1String("json"));
  QByteArray bytes = reply.readAll();
  if (bytes.size() < kDecodeOnWorkerFrom) {
    answer.body = decodeAnswerBody(bytes, json);
  } else {
    // Its own statement: g++ 12 mishandles temporaries inside an awaited call.
    auto decoding = QtConcurrent::run([bytes = std::move(bytes), json] { return decodeAnswerBody(bytes, json); });
    answer.body = co_await decoding;
  }
  co_return answer;
}

// Room for one more read beyond the budget, so that passing it is seen.
constexpr qint64 kReadAhead = 256 * 1024;

}  // namespace

HttpTransport::HttpTransport(Clock& clock) : clock_(clock) {}

HttpTransport::~HttpTransport() = default;

QCoro::Task<HttpOutcome> HttpTransport::send(HttpCall call) {
  HttpOutcome outcome;
  if (call.cancel && call.cancel->isCancelled()) {
    outcome.cancelled = true;
    co_return outcome;
  }
  if (!ssl_) {
    const LifetimeGuard alive = lifetime_.guard();
    auto preparing = awaitBackendSslConfiguration();
    QSslConfiguration ssl = co_await std::move(preparing);
    // The transport may have gone while the TLS library loaded.
    if (!alive || (call.cancel && call.cancel->isCancelled())) {
      outcome.cancelled = true;
      co_return outcome;
    }
    if (!ssl_) ssl_ = std::move(ssl);
  }
  if (!network_) {
    network_ = std::make_unique<QNetworkAccessManager>();
    // Our own time-outs apply; Qt's would cut long quiet answers short.
    network_->setTransferTimeout(0);
  }
  QNetworkRequest request(call.url);
  request.setSslConfiguration(*ssl_);
  // The token must not follow a redirect to another origin.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  for (const auto& [name, value] : call.headers) request.setRawHeader(name, value);

  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
      network_->sendCustomRequest(request, call.method, call.body), [](QNetworkReply* r) { r->deleteLater(); });
  // The network thread stops reading once the budget (and one read more) is
  // held, so a flood never fills memory faster than it is checked.
  reply->setReadBufferSize(call.answerBudget + kReadAhead);
  {
    ReplyWatch watch(reply.get(), call, clock_, outcome);
    if (!reply->isFinished()) {
      auto finishing = awaitSignal(reply.get(), &QNetworkReply::finished);
      co_await std::move(finishing);
    }
  }
  outcome.error = reply->error();
  if (!outcome.cancelled && !outcome.timedOut && !outcome.tooLarge && carriesAnswer(*reply)) {
    outcome.answer = co_await readAnswer(*reply, call.plainText);
  }
  co_return outcome;
}

}  // namespace talvio
