#include "features/app_lock/presentation/app_lock_access.h"

#include "features/app_lock/application/app_lock_providers.h"
#include "features/policy/application/policy_providers.h"

namespace talvio {

std::shared_ptr<AppLockController> appLockControllerOf(ProviderContainer& container) {
  try {
    return container.read(appLockControllerProvider.notifier())->controller();
  } catch (...) {
    return nullptr;
  }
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
