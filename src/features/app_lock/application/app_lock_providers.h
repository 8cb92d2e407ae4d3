#pragma once

#include "core/di/notifier.h"
#include "core/di/provider.h"
#include "core/utils/lifetime.h"
#include "features/app_lock/application/app_lock_controller.h"
#include "features/app_lock/data/pbkdf2_pin_hasher.h"
#include "features/app_lock/data/plugin_biometric_authenticator.h"
#include "features/app_lock/data/secure_app_lock_repository.h"
#include "features/app_lock/domain/recents_privacy.h"

#include <memory>

namespace talvio {

extern const Provider<std::shared_ptr<RecentsPrivacy>> recentsPrivacyProvider;

// Holds the app's one AppLockController; its state is the controller's status.
// Screens call the operations on controller():
//   container.read(appLockControllerProvider.notifier())->controller()->checkPin(pin)
// The sign-out wipe invalidates the provider, which builds a new controller.
class AppLockControllerNotifier final : public Notifier<AppLockStatus> {
 public:
  // `supported` is the build's switch; tests of the gate may turn it on.
  explicit AppLockControllerNotifier(bool supported = appLockSupported) : supported_(supported) {}

  AppLockStatus build(Ref& ref) override;

  // The controller of the current build.
  std::shared_ptr<AppLockController> controller() const { return controller_; }

 private:
  bool supported_;
  std::shared_ptr<AppLockController> controller_;
  // Renewed with every build.
  Lifetime lifetime_;
};

// Kept for the life of the container.
extern const NotifierProvider<AppLockControllerNotifier> appLockControllerProvider;

}  // namespace talvio
