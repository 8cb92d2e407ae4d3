/*
 * Holds the app lock's status as a value: still loading, unsupported, off, or on with its details.
 * Readers test the state with is() or take the details through on(), which gives null in the other
 * three states. Equality goes by state first and then by the fields of that state.
 */
#pragma once

#include "features/app_lock/domain/pin_wait.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <variant>

namespace talvio {

struct AppLockLoading {
  bool operator==(const AppLockLoading&) const = default;
};
struct AppLockUnsupported {
  bool operator==(const AppLockUnsupported&) const = default;
};
struct AppLockOff {
  bool operator==(const AppLockOff&) const = default;
};

// A PIN is set.
struct AppLockOn {
  // Starts locked, so code that builds this state without naming the field gets a shut lock.
  bool locked = true;
  bool biometricsEnabled = false;
  // Absent: the user chose no delay and the policy's applies.
  std::optional<std::chrono::microseconds> autoLock{};
  int failedAttempts = 0;
  // Null when no wait was set. A set pointer may belong to a wait that has run out, so ask
  // isRunning() too.
  std::shared_ptr<const PinWait> wait{};

  // Each field optional; autoLock and wait can be set to absent explicitly.
  AppLockOn withLocked(bool value) const;
  AppLockOn withBiometricsEnabled(bool value) const;
  AppLockOn withAutoLock(std::optional<std::chrono::microseconds> value) const;
  AppLockOn withFailedAttempts(int value) const;
  AppLockOn withWait(std::shared_ptr<const PinWait> value) const;

  // Waits compare by identity.
  bool operator==(const AppLockOn&) const = default;
  std::size_t hash() const;
};

class AppLockStatus {
 public:
  using Variant = std::variant<AppLockLoading, AppLockUnsupported, AppLockOff, AppLockOn>;

  // These constructors are implicit, so a bare state can be passed or returned where a status is
  // expected.
  AppLockStatus(AppLockLoading v) : variant_(v) {}
  AppLockStatus(AppLockUnsupported v) : variant_(v) {}
  AppLockStatus(AppLockOff v) : variant_(v) {}
  AppLockStatus(AppLockOn v) : variant_(std::move(v)) {}

  const Variant& variant() const { return variant_; }
  // Points into this object: keep the status in a local variable while the pointer is in use, not
  // just a temporary.
  const AppLockOn* on() const { return std::get_if<AppLockOn>(&variant_); }
  template <class V>
  bool is() const {
    return std::holds_alternative<V>(variant_);
  }

  QString toString() const;
  std::size_t hash() const;
  bool operator==(const AppLockStatus&) const = default;

 private:
  Variant variant_;
};

}  // namespace talvio
