/*
 * Shows the change-password form in a framed dialog and reports whether the password was changed.
 * The form object stays out of sight: its fields and note go into the scrolling body and its save
 * button into the dialog's actions, while its signals drive the dialog. Its busy state blocks
 * closing, and its end closes the modal route with the result that showChangePasswordDialog()
 * awaits.
 */
#include "features/account/presentation/change_password_dialog.h"

#include "core/widgets/tl_button.h"
#include "core/widgets/tl_dialogs.h"
#include "core/widgets/tl_modal_route.h"
#include "core/widgets/tl_scroll.h"
#include "core/widgets/tl_text.h"
#include "features/account/presentation/change_password_form.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace talvio {

namespace {

ChangePasswordForm* dialogForm(ProviderContainer& container) {
  return new ChangePasswordForm(container, {TlTextFieldSize::medium, TlButtonSize::desktop, false, Qt::AlignLeft});
}

// The scrolling body: the fields, then the note.
QWidget* bodyOf(ChangePasswordForm* form) {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(0);
  form->fields()->setParent(page);
  column->addWidget(form->fields());
  column->addSpacing(16);
  form->otherDevicesNote()->setParent(page);
  column->addWidget(form->otherDevicesNote());
  auto* scroll = new TlScrollView;
  scroll->setPage(page);
  return scroll;
}

}  // namespace

// The form is created before the delegated constructor runs, because the base class already needs
// its fields, note and save button as arguments.
ChangePasswordDialog::ChangePasswordDialog(ProviderContainer& container, QWidget* parent)
    : ChangePasswordDialog(container, dialogForm(container), AppLocalizations::ofOrEnglish(parent)) {
  if (parent) setParent(parent);
}

ChangePasswordDialog::ChangePasswordDialog(ProviderContainer&, ChangePasswordForm* form, const AppLocalizations& texts)
    : TlFramedDialog({texts.changePasswordTitle(),
                      {},
                      maxWidth,
                      std::nullopt,
                      QStringLiteral("changePassword.close"),
                      std::nullopt},
                     bodyOf(form),
                     {[&texts] {
                        // The lambda runs at once, while the base class arguments are built, so
                        // its reference to the texts is not used after the constructor.
                        auto* cancel = new TlButton(texts.accountFormsCancel(), {}, TlButtonVariant::secondary,
                                                    TlButtonSize::desktop);
                        cancel->setKey(QStringLiteral("changePassword.cancel"));
                        return cancel;
                      }(),
                      form->saveButton()}),
      form_(form) {
  setObjectName(QStringLiteral("changePassword.dialog"));
  form_->setParent(this);
  // The button was made inside the base class arguments, so it is looked up by name here; the
  // string must equal the key set above, or the pointer is null when setClosable uses it.
  auto* cancel = findChild<TlButton*>(QStringLiteral("changePassword.cancel"));
  auto closeWithout = [this] { closeWith(false); };
  // While the form is busy both buttons get an empty handler, so neither can close the dialog;
  // once it is idle they close with false again.
  auto setClosable = [this, cancel, closeWithout](bool busy) {
    cancel->setOnPressed(busy ? std::function<void()>() : closeWithout);
    closeButton()->setOnPressed(busy ? std::function<void()>() : closeWithout);
  };
  setClosable(false);
  connect(form_, &ChangePasswordForm::busyChanged, this, setClosable);
  // Only done counts as changed; each other way of ending closes with false.
  connect(form_, &ChangePasswordForm::ended, this,
          [this](AccountChangeEnd end) { closeWith(end == AccountChangeEnd::done); });
}

// Holds back dismissal under the same condition that disarms the two buttons.
bool ChangePasswordDialog::dismissible() const { return !form_->busy(); }

// The form goes first, so that it empties the fields while they still exist.
ChangePasswordDialog::~ChangePasswordDialog() { delete form_; }

void ChangePasswordDialog::closeWith(bool changed) {
  // Does nothing when the dialog is not inside a modal route.
  if (TlModalRoute* route = TlModalRoute::of(this)) route->close(changed);
}

QCoro::Task<bool> showChangePasswordDialog(QWidget* opener, ProviderContainer& container) {
  auto showing = showTlFramedDialog(opener, [&container]() -> QWidget* { return new ChangePasswordDialog(container); });
  const QVariant result = co_await std::move(showing);
  // A route that ends without a value gives an invalid QVariant, which reads as false: not
  // changed.
  co_return result.toBool();
}

}  // namespace talvio
