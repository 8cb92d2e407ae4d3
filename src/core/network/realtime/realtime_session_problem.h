#pragma once

#include <QString>

#include <optional>
#include <variant>

namespace talvio {

// The server sent an "error" event.
struct RealtimeSessionError {
  std::optional<QString> code;

  // The code, lower-cased, is "session_revoked" or "session_inactive".
  bool endsSession() const;
  // The code, upper-cased, is "PASSWORD_CHANGE_REQUIRED".
  bool needsPasswordChange() const;
  bool operator==(const RealtimeSessionError&) const = default;
};

// The server refused the Socket.IO connect.
struct RealtimeConnectRefused {
  std::optional<QString> message;
  bool operator==(const RealtimeConnectRefused&) const = default;
};

// The server disconnected the namespace.
struct RealtimeServerDisconnect {
  bool operator==(const RealtimeServerDisconnect&) const = default;
};

// Why the connection stopped instead of reconnecting. The text form never shows a field.
class RealtimeSessionProblem {
 public:
  using Value = std::variant<RealtimeSessionError, RealtimeConnectRefused, RealtimeServerDisconnect>;

  RealtimeSessionProblem(RealtimeSessionError v) : value_(std::move(v)) {}
  RealtimeSessionProblem(RealtimeConnectRefused v) : value_(std::move(v)) {}
  RealtimeSessionProblem(RealtimeServerDisconnect v) : value_(v) {}

  const Value& value() const { return value_; }
  template <typename T>
  const T* get() const {
    return std::get_if<T>(&value_);
  }

  // "RealtimeSessionError()", "RealtimeConnectRefused()", "RealtimeServerDisconnect()"
  QString toString() const;
  bool operator==(const RealtimeSessionProblem&) const = default;

 private:
  Value value_;
};

}  // namespace talvio
