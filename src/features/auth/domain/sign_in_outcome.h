/*
 * Models the result of signing in as one value that holds exactly one of eight cases, each a small
 * struct with just the data that case needs. Callers build it through the static factories and
 * read it with as(), is() or a visit of variant(). The struct types tell the cases apart, so even
 * those without fields stay distinct in comparison and hashing.
 */
#pragma once

#include "features/auth/domain/access_request.h"
#include "features/auth/domain/session.h"

#include <QString>

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <variant>

namespace talvio {

struct SignInSignedIn {
  Session session;
  bool operator==(const SignInSignedIn&) const = default;
};
struct SignInMustChangePassword {
  bool operator==(const SignInMustChangePassword&) const = default;
};
struct SignInDeviceLimitReached {
  // The 3 applies only to a default-constructed value; deviceLimitReached() sets its own number.
  qint64 maxDevices = 3;
  bool operator==(const SignInDeviceLimitReached&) const = default;
};
struct SignInPendingApproval {
  AccessRequest request;
  bool operator==(const SignInPendingApproval&) const = default;
};
struct SignInRequestRejected {
  // Empty when no reason is known; an empty text is a different value and compares unequal.
  std::optional<QString> reason;
  bool operator==(const SignInRequestRejected&) const = default;
};
struct SignInSuspended {
  bool operator==(const SignInSuspended&) const = default;
};
struct SignInDeactivated {
  bool operator==(const SignInDeactivated&) const = default;
};
struct SignInInvalidCredentials {
  bool operator==(const SignInInvalidCredentials&) const = default;
};

// How a sign-in, a start-up restore or a forced password change ended.
class SignInOutcome {
 public:
  using Variant =
      std::variant<SignInSignedIn, SignInMustChangePassword, SignInDeviceLimitReached, SignInPendingApproval,
                   SignInRequestRejected, SignInSuspended, SignInDeactivated, SignInInvalidCredentials>;

  static SignInOutcome signedIn(Session session) { return {SignInSignedIn{std::move(session)}}; }
  static SignInOutcome mustChangePassword() { return {SignInMustChangePassword{}}; }
  static SignInOutcome deviceLimitReached(qint64 maxDevices) { return {SignInDeviceLimitReached{maxDevices}}; }
  static SignInOutcome pendingApproval(AccessRequest request) { return {SignInPendingApproval{std::move(request)}}; }
  static SignInOutcome requestRejected(std::optional<QString> reason) {
    return {SignInRequestRejected{std::move(reason)}};
  }
  static SignInOutcome suspended() { return {SignInSuspended{}}; }
  static SignInOutcome deactivated() { return {SignInDeactivated{}}; }
  static SignInOutcome invalidCredentials() { return {SignInInvalidCredentials{}}; }

  // The factories' braced returns rely on this constructor not being explicit.
  SignInOutcome(Variant variant) : variant_(std::move(variant)) {}

  const Variant& variant() const { return variant_; }
  // Null when another case is held. The pointer leads into this outcome, so it must not outlive it
  // or be kept across an assignment.
  template <class V>
  const V* as() const {
    return std::get_if<V>(&variant_);
  }
  template <class V>
  bool is() const {
    return std::holds_alternative<V>(variant_);
  }

  // The variant's fields, then "outcome": {"maxDevices": 5, "outcome": "device_limit_reached"}.
  nlohmann::ordered_json toJson() const;
  // "SignInOutcome.deviceLimitReached(maxDevices: 5)"
  QString toString() const;
  // Equal outcomes hash equally; unequal ones may collide, so operator== still decides.
  std::size_t hash() const;
  bool operator==(const SignInOutcome&) const = default;

 private:
  Variant variant_;
};

}  // namespace talvio

// Lets an outcome be a key in std::unordered_map and std::unordered_set.
template <>
struct std::hash<talvio::SignInOutcome> {
  std::size_t operator()(const talvio::SignInOutcome& o) const noexcept { return o.hash(); }
};
