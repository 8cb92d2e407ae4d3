#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>

namespace talvio {

// The PIN was right. `grant` lets the same flow set a new PIN once (setPin).
struct PinAccepted {
  quint64 grant = 0;
  bool operator==(const PinAccepted&) const = default;
};
struct PinRejected {
  int triesLeft = 0;
  // Present when this wrong PIN started a wait.
  std::optional<QDateTime> waitUntil{};
  bool operator==(const PinRejected&) const = default;
};
// A wait runs; the PIN was not looked at.
struct PinWaiting {
  bool operator==(const PinWaiting&) const = default;
};
// The last allowed wrong PIN: the user is being signed out.
struct PinSignedOut {
  bool operator==(const PinSignedOut&) const = default;
};
// The PIN could not be checked; nothing was counted.
struct PinStoreFailed {
  bool operator==(const PinStoreFailed&) const = default;
};

using PinCheck = std::variant<PinAccepted, PinRejected, PinWaiting, PinSignedOut, PinStoreFailed>;

QString toString(const PinCheck& check);

// What the app lock asks of the session when it must end it.
class AppLockSignOut {
 public:
  virtual ~AppLockSignOut() = default;
  virtual void signOutAfterTooManyPinAttempts() = 0;
  // The stored lock cannot be read: the app stays locked and the session ends.
  virtual void signOutAfterUnreadableLock() = 0;
};

}  // namespace talvio
