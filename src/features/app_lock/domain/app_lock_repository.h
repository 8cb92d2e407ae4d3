#pragma once

#include "features/app_lock/domain/app_lock_settings.h"

#include <QCoroTask>

#include <optional>
#include <stdexcept>

namespace talvio {

// A stored app lock record that cannot be read. The lock treats it as locked
// for good: it is never taken for "no PIN".
class UnreadableAppLockRecord : public std::runtime_error {
 public:
  explicit UnreadableAppLockRecord(const QString& key);
};

// Keeps the app lock settings and the wrong-PIN count. Errors of the secure store
// reach the caller.
class AppLockRepository {
 public:
  virtual ~AppLockRepository() = default;

  // Nothing when no PIN is stored; UnreadableAppLockRecord when the record is unreadable.
  virtual QCoro::Task<std::optional<AppLockSettings>> readSettings() = 0;
  virtual QCoro::Task<> writeSettings(AppLockSettings settings) = 0;
  // The empty record when nothing is stored; the maximum short of signing out
  // when the stored count is unreadable.
  virtual QCoro::Task<PinAttempts> readAttempts() = 0;
  // The empty record deletes the key.
  virtual QCoro::Task<> writeAttempts(PinAttempts attempts) = 0;
  // Deletes the settings, then the attempts.
  virtual QCoro::Task<> clear() = 0;
};

}  // namespace talvio
