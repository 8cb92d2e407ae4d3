#pragma once

#include "core/utils/lifetime.h"
#include "features/auth/domain/auth_form_error.h"
#include "features/auth/presentation/auth_screen.h"

#include <optional>

namespace talvio {

class AuthInlineError;
class TlButton;
class TlTextField;

// Lets a person without an account ask for one: full name, phone number and
// the password that becomes theirs once an administrator approves. Success
// moves the gate to pending approval, and the router replaces this screen.
class RequestAccessScreen final : public AuthScreen {
  Q_OBJECT

 public:
  RequestAccessScreen(ProviderContainer& container, AppRouter& router, QWidget* parent = nullptr);

  bool busy() const { return busy_; }

 protected:
  QWidget* build() override;

 private:
  QWidget* buildFields(bool wide);
  void refresh();
  void send();
  void answered(std::optional<AuthFormError> error);

  QString name_;
  QString phone_;
  QString password_;
  bool busy_ = false;
  std::optional<AuthFormError> error_;

  TlTextField* nameField_ = nullptr;
  TlTextField* phoneField_ = nullptr;
  TlTextField* passwordField_ = nullptr;
  AuthInlineError* formError_ = nullptr;
  TlButton* send_ = nullptr;
  TlButton* back_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace talvio
