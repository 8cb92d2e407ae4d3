#pragma once

#include "core/theme/talvio_button_style.h"
#include "core/utils/lifetime.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_text_field.h"
#include "features/account/domain/delete_account_error.h"
#include "features/auth/domain/account_change_end.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <optional>

namespace talvio {

class ProviderContainer;

// The behaviour shared by the delete-account confirm page and dialog: the
// password field, the destructive button (which Enter never activates), the
// error banner and the request through the session controller. The frame
// places the widgets; ended() says the deletion is over (done, or the session
// ended), after which the gate replaces every screen.
class DeleteAccountForm final : public QObject {
  Q_OBJECT

 public:
  struct Look {
    QString hint;
    TlTextFieldSize fieldSize = TlTextFieldSize::large;
    TlButtonSize buttonSize = TlButtonSize::large;
    bool fullWidthButton = true;
  };

  DeleteAccountForm(ProviderContainer& container, Look look, QObject* parent = nullptr);
  ~DeleteAccountForm() override;

  TlTextField* passwordField() const { return password_; }
  TlButton* confirmButton() const { return confirm_; }
  // Holds the error banner while there is one (hidden otherwise).
  QWidget* errorBanner() const { return bannerSlot_; }

  bool busy() const { return busy_; }
  const std::optional<DeleteAccountError>& error() const { return error_; }

  // Ignored while busy.
  void submit();

 Q_SIGNALS:
  void busyChanged(bool busy);
  void ended(AccountChangeEnd end);

 private:
  QCoro::Task<> send(QString password);
  void setBusy(bool busy);
  void render();
  void focusPassword();

  ProviderContainer& container_;
  QPointer<TlTextField> password_;
  QPointer<TlButton> confirm_;
  QPointer<QWidget> bannerSlot_;
  QWidget* banner_ = nullptr;
  bool busy_ = false;
  std::optional<DeleteAccountError> error_;
  Lifetime lifetime_;
};

}  // namespace talvio
