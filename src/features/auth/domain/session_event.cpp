/*
 * Gives session events and the reasons behind them two text forms: JSON names in snake case and a
 * printable form for toString(). Both SessionEvent methods test the variant's alternatives in turn
 * and let the last one, the administrator's password reset, fall through to the end. A new
 * alternative therefore needs its own branch in both, or it would be written as a password reset.
 */
#include "features/auth/domain/session_event.h"

#include <nlohmann/json.hpp>

namespace talvio {

QString signedOutByJsonName(SignedOutBy by) {
  switch (by) {
    case SignedOutBy::administrator:
      return QStringLiteral("administrator");
    case SignedOutBy::anotherDevice:
      return QStringLiteral("another_device");
    case SignedOutBy::unknown:
      return QStringLiteral("unknown");
    case SignedOutBy::inactivity:
      return QStringLiteral("inactivity");
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer. The switch
  // has no default, so compilers that warn about unhandled enumerators can point out a new one.
  return QStringLiteral("unknown");
}

QString signedOutByText(SignedOutBy by) {
  switch (by) {
    case SignedOutBy::administrator:
      return QStringLiteral("SignedOutBy.administrator");
    case SignedOutBy::anotherDevice:
      return QStringLiteral("SignedOutBy.anotherDevice");
    case SignedOutBy::unknown:
      return QStringLiteral("SignedOutBy.unknown");
    case SignedOutBy::inactivity:
      return QStringLiteral("SignedOutBy.inactivity");
  }
  return QStringLiteral("SignedOutBy.unknown");
}

nlohmann::ordered_json SessionEvent::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  if (const auto* remote = as<SessionSignedOutRemotely>()) {
    // ordered_json keeps insertion order, so `by` has to be set before `event` to come first in
    // the output.
    json["by"] = signedOutByJsonName(remote->by).toStdString();
    json["event"] = "signed_out_remotely";
  } else if (as<SessionDeactivated>()) {
    json["event"] = "deactivated";
  } else {
    json["event"] = "password_reset_by_admin";
  }
  return json;
}

QString SessionEvent::toString() const {
  if (const auto* remote = as<SessionSignedOutRemotely>()) {
    return QStringLiteral("SessionEvent.signedOutRemotely(by: ") + signedOutByText(remote->by) + ')';
  }
  if (as<SessionDeactivated>()) return QStringLiteral("SessionEvent.deactivated()");
  return QStringLiteral("SessionEvent.passwordResetByAdmin()");
}

}  // namespace talvio
