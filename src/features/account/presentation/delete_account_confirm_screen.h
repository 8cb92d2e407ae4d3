#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"

#include <QWidget>

namespace talvio {

class AppRouter;
class DeleteAccountForm;
class TlText;

// Asks for the password before the account is deleted (narrow windows). The
// gate replaces it when the deletion goes through.
class DeleteAccountConfirmScreen final : public QWidget {
  Q_OBJECT

 public:
  DeleteAccountConfirmScreen(ProviderContainer& container, AppRouter& router, QWidget* parent = nullptr);
  ~DeleteAccountConfirmScreen() override;

  DeleteAccountForm* form() const { return form_; }

 private:
  DeleteAccountForm* form_;
  TlText* whose_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace talvio
