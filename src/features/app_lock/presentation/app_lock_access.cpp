/*
 * Gives the app lock screens safe reads of the container and a PIN check that cannot throw a
 * controller's error at them. Values that are missing or fail to load come back as null or an
 * empty optional. The listeners pass on the mere fact of a change, so the receiver reads the
 * current values again.
 */
#include "features/app_lock/presentation/app_lock_access.h"

#include "features/app_lock/application/app_lock_controller.h"
#include "features/app_lock/application/app_lock_providers.h"
#include "features/app_lock/presentation/pin_buffer.h"
#include "features/policy/application/policy_providers.h"

namespace talvio {

std::shared_ptr<AppLockController> appLockControllerOf(ProviderContainer& container) {
  try {
    // The shared pointer lets a caller keep the controller through an await, even if the provider
    // drops it.
    return container.read(appLockControllerProvider.notifier())->controller();
  } catch (...) {
    return nullptr;
  }
}

QCoro::Task<PinCheck> checkPinFailingClosed(std::shared_ptr<AppLockController> lock, const PinBuffer& digits) {
  PinCheck result = PinStoreFailed{};
  // Copied before the first suspension, and the task starts running at once, so `digits` need not
  // outlive the wait.
  QString pin = digits.toPin();
  if (lock) {
    try {
      auto checking = lock->checkPin(pin);
      // Awaited inside the try, so that a failure during the check is caught like one from the
      // call itself.
      result = co_await std::move(checking);
    } catch (...) {
      result = PinStoreFailed{};
    }
  }
  // Comes after the catch, so it runs for a failed check too.
  wipePin(pin);
  co_return result;
}

std::optional<SecurityPolicy> currentPolicyOf(ProviderContainer& container) {
  try {
    const AsyncValue<SecurityPolicy> policy = container.read(securityPolicyProvider);
    if (const SecurityPolicy* value = policy.valueOrNull()) return *value;
  } catch (...) {
  }
  return std::nullopt;
}

std::optional<BiometricKind> biometricKindOf(ProviderContainer& container) {
  try {
    const AsyncValue<BiometricKind> kind = container.read(biometricKindProvider);
    if (const BiometricKind* value = kind.valueOrNull()) return *value;
  } catch (...) {
  }
  return std::nullopt;
}

ProviderSubscription listenToPolicy(ProviderContainer& container, std::function<void()> changed) {
  return container.listen(
      securityPolicyProvider, [changed](const AsyncValue<SecurityPolicy>&) { changed(); }, false,
      [changed](std::exception_ptr) { changed(); });
}

ProviderSubscription listenToBiometricKind(ProviderContainer& container, std::function<void()> changed) {
  return container.listen(
      biometricKindProvider, [changed](const AsyncValue<BiometricKind>&) { changed(); }, false,
      [changed](std::exception_ptr) { changed(); });
}

}  // namespace talvio
