#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "features/auth/domain/access_request.h"
#include "features/auth/domain/auth_form_error.h"
#include "features/auth/presentation/auth_screen.h"

#include <optional>

namespace talvio {

// The screen of the pending-approval gate: the request as last known, a
// status check on demand and a way to cancel. It needs no action to move on:
// the session controller follows the request and the router replaces it.
class PendingApprovalScreen final : public AuthScreen {
  Q_OBJECT

 public:
  PendingApprovalScreen(ProviderContainer& container, AppRouter& router, QWidget* parent = nullptr);

 protected:
  QWidget* build() override;

 private:
  QWidget* buildContent();
  void check();
  void cancel();

  bool checking_ = false;
  bool cancelling_ = false;
  std::optional<AuthFormError> error_;
  std::optional<AccessRequest> request_;
  Lifetime lifetime_;
};

}  // namespace talvio
