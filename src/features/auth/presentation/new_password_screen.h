#pragma once

#include "core/utils/lifetime.h"
#include "features/auth/domain/auth_form_error.h"
#include "features/auth/presentation/auth_screen.h"

#include <optional>

namespace talvio {

class AuthInlineError;
class TlButton;
class TlTextField;

// The forced password change on the must-change-password gate: the user picks
// a new password twice. No way back: the gate replaces the screen when the
// change goes through or the hold is lost.
class NewPasswordScreen final : public AuthScreen {
  Q_OBJECT

 public:
  NewPasswordScreen(ProviderContainer& container, AppRouter& router, QWidget* parent = nullptr);
  ~NewPasswordScreen() override;

  TlTextField* passwordField() const { return password_; }
  TlTextField* confirmField() const { return confirm_; }
  TlButton* saveButton() const { return save_; }
  bool busy() const { return busy_; }
  const std::optional<AuthFormError>& error() const { return error_; }

  // Ignored while busy.
  void submit();

 protected:
  QWidget* build() override;

 private:
  void answered(std::optional<AuthFormError> answer);
  void render();

  TlTextField* password_ = nullptr;
  TlTextField* confirm_ = nullptr;
  AuthInlineError* inlineError_ = nullptr;
  TlButton* save_ = nullptr;
  bool busy_ = false;
  std::optional<AuthFormError> error_;
  Lifetime lifetime_;
};

}  // namespace talvio
