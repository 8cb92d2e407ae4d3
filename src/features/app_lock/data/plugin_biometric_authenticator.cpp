/*
 * Answers for a platform without biometrics: both calls finish at once, without showing a prompt.
 * The authenticator sits behind a provider, so the controller and the kind lookup reach it only
 * through its interface.
 */
#include "features/app_lock/data/plugin_biometric_authenticator.h"

namespace talvio {

QCoro::Task<BiometricKind> PluginBiometricAuthenticator::availableKind() { co_return BiometricKind::none; }

QCoro::Task<BiometricResult> PluginBiometricAuthenticator::authenticate(QString) {
  co_return BiometricResult::unavailable;
}

const Provider<std::shared_ptr<BiometricAuthenticator>> biometricAuthenticatorProvider{
    QStringLiteral("biometricAuthenticatorProvider"),
    [](Ref&) -> std::shared_ptr<BiometricAuthenticator> { return std::make_shared<PluginBiometricAuthenticator>(); }};

const FutureProvider<BiometricKind> biometricKindProvider{
    QStringLiteral("biometricKindProvider"),
    [](Ref& ref) -> QCoro::Task<BiometricKind> {
      // The local shared pointer keeps the authenticator alive in the coroutine's frame while its
      // answer is awaited.
      const std::shared_ptr<BiometricAuthenticator> authenticator = ref.watch(biometricAuthenticatorProvider);
      auto asking = authenticator->availableKind();
      co_return co_await std::move(asking);
    },
    ProviderOptions{.autoDispose = true}};

}  // namespace talvio
