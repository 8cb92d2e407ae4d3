/*
 * Holds which part of the application is open to the user as one value with one state at a time.
 * Each state is a struct of its own, and only the signed-out and blocked ones carry data. Callers
 * make a gate through the named static functions and look inside it with is() and as(). Gates
 * compare and hash by state and data together.
 */
#pragma once

#include "core/router/blocked_reason.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <variant>

namespace talvio {

struct AppGateStarting {
  bool operator==(const AppGateStarting&) const = default;
};
struct AppGateSignedOut {
  // The phone of an access request an administrator approved; the sign-in form starts with it.
  std::optional<QString> approvedPhone;
  bool operator==(const AppGateSignedOut&) const = default;
};
struct AppGatePendingApproval {
  bool operator==(const AppGatePendingApproval&) const = default;
};
struct AppGateMustChangePassword {
  bool operator==(const AppGateMustChangePassword&) const = default;
};
// Nothing produces it yet; its screen and path exist.
struct AppGateDeviceWaiting {
  bool operator==(const AppGateDeviceWaiting&) const = default;
};
// The reason counts in comparisons, so a change of reason alone makes a different gate.
struct AppGateBlocked {
  BlockedReason reason;
  bool operator==(const AppGateBlocked&) const = default;
};
struct AppGateLocked {
  bool operator==(const AppGateLocked&) const = default;
};
struct AppGateAppLockSetup {
  bool operator==(const AppGateAppLockSetup&) const = default;
};
struct AppGateSignedIn {
  bool operator==(const AppGateSignedIn&) const = default;
};

// Which part of the application the user may reach.
class AppGate {
 public:
  using Variant = std::variant<AppGateStarting, AppGateSignedOut, AppGatePendingApproval, AppGateMustChangePassword,
                               AppGateDeviceWaiting, AppGateBlocked, AppGateLocked, AppGateAppLockSetup,
                               AppGateSignedIn>;

  static AppGate starting() { return AppGate(AppGateStarting{}); }
  static AppGate signedOut(std::optional<QString> approvedPhone = std::nullopt) {
    return AppGate(AppGateSignedOut{std::move(approvedPhone)});
  }
  static AppGate pendingApproval() { return AppGate(AppGatePendingApproval{}); }
  static AppGate mustChangePassword() { return AppGate(AppGateMustChangePassword{}); }
  static AppGate deviceWaiting() { return AppGate(AppGateDeviceWaiting{}); }
  static AppGate blocked(BlockedReason reason) { return AppGate(AppGateBlocked{std::move(reason)}); }
  static AppGate locked() { return AppGate(AppGateLocked{}); }
  static AppGate appLockSetup() { return AppGate(AppGateAppLockSetup{}); }
  static AppGate signedIn() { return AppGate(AppGateSignedIn{}); }

  const Variant& variant() const { return variant_; }
  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(variant_);
  }
  // Null when the gate holds another state. The pointer leads into this gate, so it must not
  // outlive the gate or an assignment to it.
  template <typename T>
  const T* as() const {
    return std::get_if<T>(&variant_);
  }
  bool isSignedIn() const { return is<AppGateSignedIn>(); }

  // "AppGate.blocked(BlockedReason.suspended())"; a phone shows as "<redacted>".
  QString toString() const;
  std::size_t hash() const;

  bool operator==(const AppGate&) const = default;

 private:
  // Private, so outside code gets a gate only from the static functions or by copying one.
  explicit AppGate(Variant variant) : variant_(std::move(variant)) {}
  // The order of the alternatives matters: toString() uses the index to look up a name, so a new
  // state needs its name at the same position there.
  Variant variant_;
};

}  // namespace talvio

// Lets gates serve as keys in the standard hashed containers.
template <>
struct std::hash<talvio::AppGate> {
  std::size_t operator()(const talvio::AppGate& gate) const noexcept { return gate.hash(); }
};
