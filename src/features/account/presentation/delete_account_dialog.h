#pragma once

#include "core/widgets/tl_framed_dialog.h"

#include <QCoroTask>

namespace talvio {

class DeleteAccountForm;
class ProviderContainer;

// Deleting the account on two-pane windows: what goes, the password and the
// destructive button. While the request runs the dialog refuses every close.
class DeleteAccountDialog final : public TlFramedDialog {
  Q_OBJECT

 public:
  static constexpr int maxWidth = 460;

  explicit DeleteAccountDialog(ProviderContainer& container, QWidget* parent = nullptr);
  ~DeleteAccountDialog() override;

  // Not while the request runs: the answer must reach the user.
  bool dismissible() const override;

  DeleteAccountForm* form() const { return form_; }

 private:
  DeleteAccountDialog(DeleteAccountForm* form, QWidget* parent);
  // Closes the dialog unless a request runs.
  void cancel();

  DeleteAccountForm* form_;
};

// Shows the dialog over the opener's window; completes when it closes.
QCoro::Task<> showDeleteAccountDialog(QWidget* opener, ProviderContainer& container);

}  // namespace talvio
