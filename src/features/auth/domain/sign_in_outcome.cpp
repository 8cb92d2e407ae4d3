/*
 * Renders a sign-in outcome as JSON or text and computes its hash, each by visiting the variant
 * with one handler per case. In toJson() and toString() each alternative is named, so a new one
 * does not compile until it is handled there. hash() ends in a catch-all handler instead, so a new
 * alternative with fields compiles but adds only its index until it gets a handler.
 */
#include "features/auth/domain/sign_in_outcome.h"

#include "core/utils/overloaded.h"

#include <QHash>

#include <nlohmann/json.hpp>

namespace talvio {

nlohmann::ordered_json SignInOutcome::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  // The handlers write the case's fields as a side effect and return its name. The name is added
  // after the visit because ordered_json keeps insertion order and `outcome` comes last.
  // std::visit needs one return type, and the string literals all decay to const char*.
  const char* name = std::visit(Overloaded{
                                    [&](const SignInSignedIn& v) {
                                      json["session"] = v.session.toJson();
                                      return "signed_in";
                                    },
                                    [](const SignInMustChangePassword&) { return "must_change_password"; },
                                    [&](const SignInDeviceLimitReached& v) {
                                      json["maxDevices"] = v.maxDevices;
                                      return "device_limit_reached";
                                    },
                                    [&](const SignInPendingApproval& v) {
                                      json["request"] = v.request.toJson();
                                      return "pending_approval";
                                    },
                                    [&](const SignInRequestRejected& v) {
                                      // Without a reason the key is left out, not written as null:
                                      // the result is just {"outcome": "request_rejected"}.
                                      if (v.reason) json["reason"] = v.reason->toStdString();
                                      return "request_rejected";
                                    },
                                    [](const SignInSuspended&) { return "suspended"; },
                                    [](const SignInDeactivated&) { return "deactivated"; },
                                    [](const SignInInvalidCredentials&) { return "invalid_credentials"; },
                                },
                                variant_);
  json["outcome"] = name;
  return json;
}

QString SignInOutcome::toString() const {
  const QString body = std::visit(
      Overloaded{
          [](const SignInSignedIn& v) { return QStringLiteral("signedIn(session: ") + v.session.toString() + ')'; },
          [](const SignInMustChangePassword&) { return QStringLiteral("mustChangePassword()"); },
          [](const SignInDeviceLimitReached& v) {
            return QStringLiteral("deviceLimitReached(maxDevices: ") + QString::number(v.maxDevices) + ')';
          },
          [](const SignInPendingApproval& v) {
            return QStringLiteral("pendingApproval(request: ") + v.request.toString() + ')';
          },
          [](const SignInRequestRejected& v) {
            // A missing reason prints as null, so a reason whose text is "null" looks the same
            // here.
            return QStringLiteral("requestRejected(reason: ") + (v.reason ? *v.reason : QStringLiteral("null")) + ')';
          },
          [](const SignInSuspended&) { return QStringLiteral("suspended()"); },
          [](const SignInDeactivated&) { return QStringLiteral("deactivated()"); },
          [](const SignInInvalidCredentials&) { return QStringLiteral("invalidCredentials()"); },
      },
      variant_);
  return QStringLiteral("SignInOutcome.") + body;
}

std::size_t SignInOutcome::hash() const {
  const std::size_t field =
      std::visit(Overloaded{
                     [](const SignInSignedIn& v) -> std::size_t { return v.session.hash(); },
                     [](const SignInDeviceLimitReached& v) -> std::size_t { return ::qHash(v.maxDevices); },
                     [](const SignInPendingApproval& v) -> std::size_t { return qHash(v.request.id); },
                     [](const SignInRequestRejected& v) -> std::size_t { return v.reason ? qHash(*v.reason) : 0; },
                     [](const auto&) -> std::size_t { return 0; },
                 },
                 variant_);
  // The index keeps apart cases whose field hash is 0, such as suspended and deactivated, or a
  // rejection without a reason.
  return qHashMulti(0, variant_.index(), field);
}

}  // namespace talvio
