#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <chrono>
#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <memory>
#include <optional>

namespace talvio {

// Response headers: lower-case name to the list of its values.
using HttpHeaderMap = QMap<QString, QStringList>;

// What the HTTP client reports for a failed request: the answer when one arrived
// (any status outside 200-299), otherwise whether the caller cancelled it.
struct HttpFailure {
  struct Answer {
    int status = 0;
    // The decoded body; a body that is not JSON arrives as a JSON string. Null: no body.
    std::shared_ptr<const nlohmann::json> body{};
    HttpHeaderMap headers{};
  };
  std::optional<Answer> answer{};
  bool cancelled = false;
};

// One failed REST request, normalised: status, the error body's fields and the
// wait the backend asked for.
class ApiError {
 public:
  std::optional<int> status{};
  QStringList messages{};
  std::optional<QString> error{};
  std::optional<QString> code{};
  std::optional<std::chrono::milliseconds> retryAfter{};
  std::optional<qint64> limit{};
  bool cancelled = false;

  // `now` (UTC) turns an HTTP-date retry header into a wait.
  static ApiError fromHttpFailure(const HttpFailure& failure, const QDateTime& now);
  // Only an object body is read; any other body leaves the body fields empty.
  static ApiError fromResponse(const nlohmann::json& body, const HttpHeaderMap& headers, std::optional<int> status,
                               const QDateTime& now);
  // "retry-after", then "x-retry-after": whole seconds or an HTTP-date.
  static std::optional<std::chrono::milliseconds> retryAfterFrom(const HttpHeaderMap& headers, const QDateTime& now);
  // The instant of an HTTP-date in any of its three forms, in UTC; invalid when
  // the text is none of them. `now` settles the century of a two-digit year.
  static QDateTime parseHttpDate(const QString& text, const QDateTime& now);

  // Upper-cased codes in the order they are tried: the code, each message that
  // looks like a machine code, then the error when it looks like one.
  QStringList candidateCodes() const;
  bool hasCode(const QString& name) const;
  // A 502, 503 or 504 without a code: a gateway that could not reach the
  // backend, which counts as a network failure.
  bool isGatewayFailure() const;
  bool mentions(const QString& text) const;

  // "ApiError(status: 404, code: X, cancelled)": never messages, error text or headers.
  QString toString() const;
  std::size_t hash() const;

  bool operator==(const ApiError&) const = default;
};

// True for `^[A-Za-z][A-Za-z0-9]*(_[A-Za-z0-9]+)+$` ("PIN_LIMIT").
bool isMachineCode(const QString& text);

}  // namespace talvio

template <>
struct std::hash<talvio::ApiError> {
  std::size_t operator()(const talvio::ApiError& error) const noexcept { return error.hash(); }
};
