#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "features/auth/presentation/auth_screen.h"

namespace talvio {

// The screen of the blocked gate: why the app cannot be used any more, and
// one button back to the sign-in screen. While the gate is something else (a
// moment during a redirect) it shows an empty page.
class BlockedScreen final : public AuthScreen {
  Q_OBJECT

 public:
  BlockedScreen(ProviderContainer& container, AppRouter& router, QWidget* parent = nullptr);

 protected:
  QWidget* build() override;

 private:
  Lifetime lifetime_;
};

}  // namespace talvio
