#pragma once

#include "core/utils/clock.h"
#include "core/utils/lifecycle/app_lifecycle.h"
#include "core/utils/reactive/value_stream.h"
#include "core/utils/stopwatch.h"
#include "core/sync/keyed_serial_queue.h"
#include "features/app_lock/domain/app_lock_repository.h"
#include "features/app_lock/domain/app_lock_status.h"
#include "features/app_lock/domain/biometric_authenticator.h"
#include "features/app_lock/domain/pin_check.h"
#include "features/app_lock/domain/pin_hasher.h"
#include "features/policy/domain/security_policy.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace talvio {

// Whether this build offers the app lock. Off here: the lock is built and
// tested, and reports itself unsupported.
inline constexpr bool appLockSupported = false;

// The single owner of the app lock: loads it, checks and counts PINs, sets and
// removes the PIN, keeps the choices, unlocks with biometrics and locks again
// after time in the background. It fails closed: whatever it cannot read keeps
// the app locked. UI thread only.
class AppLockController : public std::enable_shared_from_this<AppLockController> {
 public:
  struct Inputs {
    bool supported = appLockSupported;
    std::shared_ptr<AppLockRepository> repository;
    std::shared_ptr<PinHasher> hasher;
    std::shared_ptr<BiometricAuthenticator> biometrics;
    std::shared_ptr<AppLockSignOut> signOut;
    // The policy's current value, when one is known.
    std::function<std::optional<SecurityPolicy>()> policy;
    // The first policy value, waiting at most 5 s; nothing on a time-out or failure.
    std::function<QCoro::Task<std::optional<SecurityPolicy>>()> firstPolicy;
    // Told whether the lock is now on; may be empty.
    std::function<void(bool)> recentsPrivacy;
    Clock* clock = nullptr;
  };

  // Starts loading at once (unless unsupported).
  static std::shared_ptr<AppLockController> create(Inputs inputs);
  ~AppLockController();

  const AppLockStatus& status() const { return status_.value(); }
  // The current status first, then each change.
  Stream<AppLockStatus> watch() const { return status_.watch(); }

  QCoro::Task<PinCheck> checkPin(QString pin);
  // From AppLockOff any well-formed PIN; with a PIN set only with the grant of a
  // PinAccepted that this controller gave since the last PIN change or lock.
  QCoro::Task<bool> setPin(QString pin, std::optional<quint64> grant = std::nullopt);
  QCoro::Task<bool> turnOff();
  QCoro::Task<bool> setAutoLock(std::optional<std::chrono::microseconds> delay);
  // `reason` is what the system prompt says it asks for.
  QCoro::Task<BiometricResult> setBiometrics(bool enabled, QString reason);
  QCoro::Task<BiometricResult> unlockWithBiometrics(QString reason);
  void lockNow();
  void onLifecycleChanged(AppLifecycleState state);
  bool biometricsUsable() const;
  bool authenticating() const { return authenticating_; }

  // The controller is discarded (the sign-out wipe builds a new one): results
  // of operations still running are dropped.
  void dispose();

  explicit AppLockController(Inputs inputs);

 private:
  QCoro::Task<> load();
  QCoro::Task<PinCheck> recordWrongPin();
  QCoro::Task<> resetAttempts();
  QCoro::Task<bool> updateSettings(std::function<AppLockSettings(AppLockSettings)> change);
  QCoro::Task<BiometricResult> prompt(QString reason);
  std::optional<SecurityPolicy> policy() const;
  std::chrono::microseconds effectiveDelay() const;
  bool nearAuthentication(const QDateTime& time) const;
  void set(AppLockStatus status);
  quint64 issueGrant();

  Inputs inputs_;
  Clock& clock_;
  ValueStream<AppLockStatus> status_;
  // One line: PIN checks and attempt resets run one at a time, in order.
  KeyedSerialQueue queue_;
  bool disposed_ = false;
  bool authenticating_ = false;
  std::optional<QDateTime> backgroundStart_;
  std::optional<Stopwatch> backgroundStopwatch_;
  std::optional<QDateTime> lastAuthenticationEnd_;
  std::optional<quint64> grant_;
};

}  // namespace talvio
