#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>
#include <variant>

namespace talvio {

// Who ended a session from outside the app.
enum class SignedOutBy { administrator, anotherDevice, unknown, inactivity };

struct SessionSignedOutRemotely {
  SignedOutBy by = SignedOutBy::unknown;
  bool operator==(const SessionSignedOutRemotely&) const = default;
};
struct SessionDeactivated {
  bool operator==(const SessionDeactivated&) const = default;
};
struct SessionPasswordResetByAdmin {
  bool operator==(const SessionPasswordResetByAdmin&) const = default;
};

// The current session was ended from outside the app's own sign-out; emitted
// after the session has been cleared.
class SessionEvent {
 public:
  using Variant = std::variant<SessionSignedOutRemotely, SessionDeactivated, SessionPasswordResetByAdmin>;

  static SessionEvent signedOutRemotely(SignedOutBy by) { return {SessionSignedOutRemotely{by}}; }
  static SessionEvent deactivated() { return {SessionDeactivated{}}; }
  static SessionEvent passwordResetByAdmin() { return {SessionPasswordResetByAdmin{}}; }

  SessionEvent(Variant variant) : variant_(variant) {}

  const Variant& variant() const { return variant_; }
  template <class V>
  const V* as() const {
    return std::get_if<V>(&variant_);
  }

  // {"by": "another_device", "event": "signed_out_remotely"}
  nlohmann::ordered_json toJson() const;
  // "SessionEvent.signedOutRemotely(by: SignedOutBy.inactivity)"
  QString toString() const;
  bool operator==(const SessionEvent&) const = default;

 private:
  Variant variant_;
};

// "administrator", "another_device", "unknown", "inactivity".
QString signedOutByJsonName(SignedOutBy by);
// "SignedOutBy.anotherDevice"
QString signedOutByText(SignedOutBy by);

}  // namespace talvio
