/*
 * Holds the password field, the confirm button and a slot for the error banner, and runs the
 * deletion request. submit() refuses an empty password, otherwise marks the form busy and spawns
 * send(), which waits for the session controller and then emits ended or stores an error. render()
 * derives the widgets' state from busy_ and error_. The widgets are created without a parent for a
 * frame to adopt, so each use checks that they still exist.
 */
#include "features/account/presentation/delete_account_form.h"

#include "core/di/di.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/widgets/tl_banner.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_dialogs.h"
#include "features/auth/application/auth_form_texts.h"
#include "features/auth/application/session_controller.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace talvio {

namespace {

// No value means no banner, either because there is no error or because it is shown elsewhere.
std::optional<QString> bannerText(const AppLocalizations& texts, const std::optional<DeleteAccountError>& error) {
  if (!error) return std::nullopt;
  switch (error->problem) {
    case DeleteAccountProblem::passwordRequired:
      // Shown under the field instead.
      return std::nullopt;
    case DeleteAccountProblem::wrongPassword:
      return texts.deleteAccountWrongPassword();
    case DeleteAccountProblem::lastOwner:
      return texts.deleteAccountLastOwner();
    case DeleteAccountProblem::rateLimited:
      return rateLimitText(texts, error->retryAfter);
    case DeleteAccountProblem::network:
      return texts.authNetworkError();
    case DeleteAccountProblem::unknown:
      return texts.authUnknownError();
  }
  // Needed for a value outside the listed enumerators. With no default case above, compilers can
  // warn when a new problem is not handled.
  return std::nullopt;
}

}  // namespace

DeleteAccountForm::DeleteAccountForm(ProviderContainer& container, Look look, QObject* parent)
    : QObject(parent), container_(container) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(qobject_cast<QWidget*>(parent));
  password_ = new TlTextField;
  password_->setLabel(texts.deleteAccountPasswordLabel());
  password_->setHint(look.hint);
  password_->setObscure(true);
  password_->setSize(look.fieldSize);
  password_->setKey(QStringLiteral("deleteAccount.password"));
  // Enter in the field deletes nothing: no submit action.

  confirm_ = new TlButton(
      texts.deleteAccountConfirmButton(), [this] { submit(); }, TlButtonVariant::danger, look.buttonSize);
  confirm_->setKey(QStringLiteral("deleteAccount.confirm"));
  confirm_->setFullWidth(look.fullWidthButton);
  // Keeps the button in line with the field, where Enter does not delete either.
  ignoreEnterKeys(confirm_);

  // The frame places this slot once, while render() replaces the banner inside it. Hidden, it
  // takes no room in a layout.
  bannerSlot_ = new QWidget;
  auto* slot = new QVBoxLayout(bannerSlot_);
  slot->setContentsMargins(0, 0, 0, 0);
  bannerSlot_->hide();
}

DeleteAccountForm::~DeleteAccountForm() {
  if (password_) password_->setText(QString());
  for (QWidget* widget :
       {static_cast<QWidget*>(password_.data()), static_cast<QWidget*>(confirm_.data()), bannerSlot_.data()}) {
    // A widget with a parent is deleted by that parent; only those never placed are deleted here.
    if (widget && !widget->parent()) delete widget;
  }
}

void DeleteAccountForm::submit() {
  if (busy_ || !password_) return;
  const QString password = password_->text();
  // The only local check is for emptiness: a single blank is not empty and is sent to be judged by
  // the answer.
  if (password.isEmpty()) {
    error_ = DeleteAccountError{DeleteAccountProblem::passwordRequired, std::nullopt};
    render();
    focusPassword();
    return;
  }
  // Cleared before setBusy() renders, so the previous banner disappears as the request starts.
  error_.reset();
  setBusy(true);
  spawn(send(password));
}

QCoro::Task<> DeleteAccountForm::send(QString password) {
  // The form can be destroyed during the wait, so members are touched again only after this guard
  // has been checked. The password is a by-value parameter for the same reason: it lives in the
  // coroutine.
  const LifetimeGuard alive = lifetime_.guard();
  auto controller = container_.read(sessionControllerProvider.notifier());
  auto deleting = controller->deleteAccount(password);
  const DeletionAnswer answer = co_await std::move(deleting);
  if (!alive) co_return;
  // Done before the answer is examined, so the password is emptied after success and failure
  // alike.
  if (password_) password_->setText(QString());
  if (const auto* end = std::get_if<AccountChangeEnd>(&answer); end && *end != AccountChangeEnd::aborted) {
    // Lets the dialog become closable before ended asks it to close. The form is not used after
    // that emit, as its receiver may destroy it.
    setBusy(false);
    Q_EMIT ended(*end);
    co_return;
  }
  // Aborted: the outcome is unknown, so nothing is claimed either way.
  error_ = std::holds_alternative<AppFailure>(answer) ? DeleteAccountError::of(std::get<AppFailure>(answer))
                                                      : DeleteAccountError{DeleteAccountProblem::unknown, std::nullopt};
  // Enables the field again and shows the error; focusing it earlier would fail while it is
  // disabled.
  setBusy(false);
  focusPassword();
}

void DeleteAccountForm::setBusy(bool busy) {
  busy_ = busy;
  render();
  Q_EMIT busyChanged(busy);
}

// Can be repeated at will: the banner is deleted and rebuilt from error_ each time instead of
// being updated.
void DeleteAccountForm::render() {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(qobject_cast<QWidget*>(parent()));
  if (password_) {
    password_->setFieldEnabled(!busy_);
    password_->setError(error_ && error_->problem == DeleteAccountProblem::passwordRequired
                            ? std::optional<QString>(texts.authPasswordRequired())
                            : std::nullopt);
  }
  if (confirm_) confirm_->setBusy(busy_);
  if (!bannerSlot_) return;
  delete banner_;
  banner_ = nullptr;
  if (const auto text = bannerText(texts, error_)) {
    auto* banner = new TlBanner(TlBannerTone::danger, *text, std::nullopt, {}, false, bannerSlot_);
    banner->setObjectName(QStringLiteral("deleteAccount.error"));
    bannerSlot_->layout()->addWidget(banner);
    banner_ = banner;
  }
  // A missing password leaves the slot hidden, since bannerText() gives no text for it and the
  // message stands under the field.
  bannerSlot_->setVisible(banner_ != nullptr);
}

void DeleteAccountForm::focusPassword() {
  if (password_) password_->editor()->setFocus(Qt::OtherFocusReason);
}

}  // namespace talvio
