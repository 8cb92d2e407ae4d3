#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "features/auth/domain/auth_form_error.h"
#include "features/auth/presentation/auth_screen.h"
#include "features/devices/domain/device.h"

#include <optional>

namespace talvio {

// The screen of a sign-in that waits until this computer is approved from a
// device already signed in: the waiting device when known, and a way to
// cancel the sign-in.
class DeviceWaitingScreen final : public AuthScreen {
  Q_OBJECT

 public:
  DeviceWaitingScreen(ProviderContainer& container, AppRouter& router, QWidget* parent = nullptr);

 protected:
  QWidget* build() override;

 private:
  QWidget* buildContent();
  void cancel();

  bool cancelling_ = false;
  std::optional<AuthFormError> error_;
  std::optional<Device> device_;
  Lifetime lifetime_;
};

}  // namespace talvio
