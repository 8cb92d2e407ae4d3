#pragma once

#include "core/widgets/tl_framed_dialog.h"

#include <QCoroTask>

namespace talvio {

class AppLocalizations;
class ChangePasswordForm;
class ProviderContainer;

// The change-password form as a dialog over the profile on two-pane windows.
// It cannot be closed while its request runs: the answer must reach the user.
class ChangePasswordDialog final : public TlFramedDialog {
  Q_OBJECT

 public:
  static constexpr int maxWidth = 420;

  explicit ChangePasswordDialog(ProviderContainer& container, QWidget* parent = nullptr);
  ~ChangePasswordDialog() override;

  // Not while the request runs: the answer must reach the user.
  bool dismissible() const override;

  ChangePasswordForm* form() const { return form_; }

 private:
  ChangePasswordDialog(ProviderContainer& container, ChangePasswordForm* form, const AppLocalizations& texts);
  void closeWith(bool changed);

  ChangePasswordForm* form_;
};

// Shows the dialog over the opener's window; true only when the password was changed.
QCoro::Task<bool> showChangePasswordDialog(QWidget* opener, ProviderContainer& container);

}  // namespace talvio
