#include "features/app_lock/data/plugin_biometric_authenticator.h"

namespace talvio {

QCoro::Task<BiometricKind> PluginBiometricAuthenticator::availableKind() { co_return BiometricKind::none; }

QCoro::Task<BiometricResult> PluginBiometricAuthenticator::authenticate(QString) {
  co_return BiometricResult::unavailable;
}

const Provider<std::shared_ptr<BiometricAuthenticator>> biometricAuthenticatorProvider{
    QStringLiteral("biometricAuthenticatorProvider"),
    [](Ref&) -> std::shared_ptr<BiometricAuthenticator> { return std::make_shared<PluginBiometricAuthenticator>(); }};

}  // namespace talvio
