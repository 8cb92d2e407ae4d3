#pragma once

#include "core/di/provider_container.h"
#include "features/app_lock/domain/biometric_authenticator.h"
#include "features/app_lock/domain/pin_check.h"
#include "features/policy/domain/security_policy.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace talvio {

class AppLockController;
class PinBuffer;

// What the app lock screens read from the container, in one place.

// The controller of the current app lock build; null when it cannot be built.
std::shared_ptr<AppLockController> appLockControllerOf(ProviderContainer& container);
// The policy's current value (also an older one while a newer loads); none while unknown.
std::optional<SecurityPolicy> currentPolicyOf(ProviderContainer& container);
// The device's biometric kind; none while it is being found out.
std::optional<BiometricKind> biometricKindOf(ProviderContainer& container);

// Checks the typed digits. Fails closed: without a controller, or when the check
// throws, the answer is a store failure (the lock stays shut, nothing counted).
// The PIN text handed to the controller is wiped once the call is over.
QCoro::Task<PinCheck> checkPinFailingClosed(std::shared_ptr<AppLockController> lock, const PinBuffer& digits);

// Calls `changed` on every change of the policy or of the biometric kind; the
// subscription also keeps the kind's provider alive.
[[nodiscard]] ProviderSubscription listenToPolicy(ProviderContainer& container, std::function<void()> changed);
[[nodiscard]] ProviderSubscription listenToBiometricKind(ProviderContainer& container, std::function<void()> changed);

}  // namespace talvio
