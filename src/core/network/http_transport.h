#pragma once

#include "core/network/api_error.h"
#include "core/network/api_request.h"
#include "core/utils/clock.h"
#include "core/utils/lifetime.h"
#include "core/utils/reactive/stream_controller.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace talvio {

// Bytes done so far and the total (-1 while unknown).
using ProgressCallback = std::function<void(qint64 done, qint64 total)>;

// Cancels the requests it was given to. Copies share one state.
class CancelToken {
 public:
  CancelToken();
  void cancel();
  bool isCancelled() const;
  // Calls `onCancel` at the cancellation, until the subscription ends.
  Subscription whenCancelled(std::function<void()> onCancel) const;

 private:
  struct State {
    bool cancelled = false;
    StreamController<bool> signal;
  };
  std::shared_ptr<State> state_;
};

// One request as it goes on the wire.
struct HttpCall {
  QByteArray method;
  QUrl url;
  QList<std::pair<QByteArray, QByteArray>> headers;
  QByteArray body;
  RequestTimeouts timeouts;
  // The answer is text whatever its content type says.
  bool plainText = false;
  // The longest body accepted: a longer answer is cut off as soon as it passes.
  qint64 answerBudget = defaultAnswerBudget;
  std::optional<CancelToken> cancel{};
  ProgressCallback onSendProgress{};
  ProgressCallback onReceiveProgress{};
};

// What came of one request: an answer of any status, or none (refused,
// dropped, timed out, cancelled, or longer than its budget).
struct HttpOutcome {
  std::optional<HttpFailure::Answer> answer{};
  bool cancelled = false;
  bool timedOut = false;
  // The answer passed its budget and was cut off.
  bool tooLarge = false;
  // Body bytes that had arrived when the answer ended.
  qint64 receivedBytes = 0;
  // The network layer's error, for log lines.
  QNetworkReply::NetworkError error = QNetworkReply::NoError;

  bool succeeded() const { return answer && answer->status >= 200 && answer->status < 300; }
  HttpFailure failure() const { return HttpFailure{answer, cancelled && !answer}; }
};

// Sends requests over one QNetworkAccessManager with the backend's TLS trust,
// and enforces connect, send, receive and total time-outs of its own and each
// answer's size budget. Large JSON bodies are decoded on a worker thread.
// Both are made by the first request: even an empty QSslConfiguration sets up
// TLS, megabytes and tens of milliseconds that start-up does not need.
class HttpTransport {
 public:
  explicit HttpTransport(Clock& clock = Clock::current());
  ~HttpTransport();
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;

  QCoro::Task<HttpOutcome> send(HttpCall call);

 private:
  Clock& clock_;
  std::unique_ptr<QNetworkAccessManager> network_;
  // Built once: the backend's trust is fixed for the life of the program.
  std::optional<QSslConfiguration> ssl_;
  Lifetime lifetime_;
};

// The name of a network error ("ConnectionRefusedError") for log lines; never
// the error text, which carries the URL.
QString networkErrorName(QNetworkReply::NetworkError error);

}  // namespace talvio
