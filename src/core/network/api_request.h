#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

namespace talvio {

// Keys of the per-request extras that the interceptors read and write. They
// never go on the wire.
namespace RequestExtras {
// bool: whether the session's token is to be sent.
inline constexpr char sendToken[] = "talvio.sendToken";
// QString: the token to send instead of the session's.
inline constexpr char tokenOverride[] = "talvio.tokenOverride";
// QString: the token that went out in the "authorization" header.
inline constexpr char sentToken[] = "talvio.sentToken";
}  // namespace RequestExtras

// Time-outs of one request. Connect: until the connection is up. Send: the
// longest pause while the request is going out. Receive: the longest wait for
// the next part of the answer once the request is out. Total: the whole
// request, however steadily a slow server keeps it moving.
struct RequestTimeouts {
  std::chrono::milliseconds connect{10000};
  std::chrono::milliseconds send{20000};
  std::chrono::milliseconds receive{20000};
  std::chrono::milliseconds total{60000};
};

// The most bytes a JSON answer of the REST API may have; a page of any list
// stays far below it.
inline constexpr qint64 defaultAnswerBudget = 8 * 1024 * 1024;

// One REST request as the interceptors see it, before it goes out.
struct ApiRequest {
  QByteArray method;
  // As the caller gave it: no base URL, no query.
  QString path;
  // The encoded query string, without "?"; empty for none.
  QString query;
  std::optional<nlohmann::json> body;
  QVariantMap extras;
  RequestTimeouts timeouts;
  // The answer is read as text whatever its content type says.
  bool plainText = false;
  // The longest answer body accepted, in bytes.
  qint64 answerBudget = defaultAnswerBudget;

  // Lower-case names; setHeader replaces a header of the same name.
  const QList<std::pair<QByteArray, QByteArray>>& headers() const { return headers_; }
  void setHeader(const QByteArray& name, const QByteArray& value);
  std::optional<QByteArray> header(const QByteArray& name) const;

 private:
  QList<std::pair<QByteArray, QByteArray>> headers_;
};

// A step every request passes through before it is sent. It gets the request
// and passes it on, changed or not; it never fails a request.
class ApiInterceptor {
 public:
  virtual ~ApiInterceptor() = default;
  virtual QCoro::Task<ApiRequest> onRequest(ApiRequest request) = 0;
};

}  // namespace talvio
