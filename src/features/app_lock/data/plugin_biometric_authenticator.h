#pragma once

#include "core/di/provider.h"
#include "features/app_lock/domain/biometric_authenticator.h"

#include <memory>

namespace talvio {

// The platform's biometric service. This platform has none: no kind is offered
// and every prompt is unavailable.
class PluginBiometricAuthenticator final : public BiometricAuthenticator {
 public:
  QCoro::Task<BiometricKind> availableKind() override;
  QCoro::Task<BiometricResult> authenticate(QString reason) override;
};

extern const Provider<std::shared_ptr<BiometricAuthenticator>> biometricAuthenticatorProvider;
// The kind of biometrics the device offers (availableKind); disposed when nobody watches it.
extern const FutureProvider<BiometricKind> biometricKindProvider;

}  // namespace talvio
