#pragma once

#include "core/di/provider_container.h"
#include "core/utils/clock.h"
#include "core/utils/lifetime.h"
#include "features/auth/domain/auth_form_error.h"
#include "features/auth/presentation/auth_screen.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>

namespace talvio {

class AuthInlineError;
class LineEditFormatting;
class TlBanner;
class TlButton;
class TlTextField;

// The screen of the signed-out gate: username (the phone number) and password.
// It hands both texts to the session controller as typed and shows the form
// error that comes back; a success changes the gate, which takes it away.
// Rate limits are remembered per typed number while it is open and counted
// down every second.
class SignInScreen final : public AuthScreen {
  Q_OBJECT

 public:
  SignInScreen(ProviderContainer& container, AppRouter& router, QWidget* parent = nullptr);
  ~SignInScreen() override;

  bool busy() const { return busy_; }
  const std::optional<AuthFormError>& error() const { return error_; }

 protected:
  QWidget* build() override;

 private:
  QWidget* buildHeading(bool compact);
  QWidget* buildForm(bool wide);
  void refresh();
  void submit();
  void answered(const QString& number, std::optional<AuthFormError> error);
  void phoneChanged(const QString& text);
  void tick();
  void lock(const QString& number, std::chrono::nanoseconds wait);
  bool isLocked(const QString& number) const;
  QString typedNumber() const;
  std::optional<QString> phoneErrorText() const;
  std::optional<QString> formWideText() const;
  bool requestAccessOffered() const;

  QString phoneText_;
  QString passwordText_;
  bool busy_ = false;
  std::optional<AuthFormError> error_;
  // Until when (monotonic time) each typed number is rate-limited.
  std::map<QString, std::chrono::nanoseconds> locks_;
  std::unique_ptr<TimerHandle> ticker_;
  QString submittedNumber_;
  QString lastTypedNumber_;
  bool approvedBanner_ = false;

  TlTextField* phoneField_ = nullptr;
  TlTextField* passwordField_ = nullptr;
  LineEditFormatting* phoneFormatting_ = nullptr;
  AuthInlineError* formError_ = nullptr;
  TlBanner* banner_ = nullptr;
  TlButton* submit_ = nullptr;
  TlButton* requestAccess_ = nullptr;
  TlButton* contactSupport_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace talvio
