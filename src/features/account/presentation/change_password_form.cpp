/*
 * Builds the password fields, the error line, the save button and the note, and runs at most one
 * change request at a time. submit() checks the input and either shows the problems or marks the
 * form busy and spawns send(), which waits for the session controller and turns the answer into
 * the ended signal or a stored error. What the user sees follows from busy_ and error_ through
 * render(), so both are set before it runs. A frame adopts the widgets and may destroy them before
 * the form, hence the null checks throughout.
 */
#include "features/account/presentation/change_password_form.h"

#include "core/di/di.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/theme/talvio_typography.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_text.h"
#include "features/auth/application/auth_form_texts.h"
#include "features/auth/application/session_controller.h"
#include "features/auth/presentation/auth_inline_error.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace talvio {

namespace {

TlTextField* passwordField(QWidget* parent, const QString& label, const QString& hint, const QString& key,
                           TlTextFieldSize size) {
  auto* field = new TlTextField(parent);
  field->setLabel(label);
  field->setHint(hint);
  field->setObscure(true);
  field->setSize(size);
  field->setKey(key);
  return field;
}

void focus(TlTextField* field) { field->editor()->setFocus(Qt::OtherFocusReason); }

}  // namespace

ChangePasswordForm::ChangePasswordForm(ProviderContainer& container, Look look, QObject* parent)
    : QObject(parent), container_(container) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(qobject_cast<QWidget*>(parent));
  auto* column = new QWidget;
  fields_ = column;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);
  current_ = passwordField(column, texts.changePasswordCurrentLabel(), texts.changePasswordCurrentHint(),
                           QStringLiteral("changePassword.current"), look.fieldSize);
  new_ = passwordField(column, texts.changePasswordNewLabel(), texts.changePasswordNewHint(),
                       QStringLiteral("changePassword.new"), look.fieldSize);
  confirm_ = passwordField(column, texts.changePasswordConfirmLabel(), texts.changePasswordConfirmHint(),
                           QStringLiteral("changePassword.confirm"), look.fieldSize);
  // Submitting a field walks down the column, current to new to confirm; the last one sends the
  // form.
  current_->setOnSubmitted([this](const QString&) { focus(new_); });
  new_->setOnSubmitted([this](const QString&) { focus(confirm_); });
  confirm_->setOnSubmitted([this](const QString&) { submit(); });
  inlineError_ = new AuthInlineError(QString(), column);
  inlineError_->setKey(QStringLiteral("changePassword.error"));
  inlineError_->hide();
  // The casts give the braced list one element type, without which the loop would not compile.
  for (QWidget* widget : {static_cast<QWidget*>(current_), static_cast<QWidget*>(new_), static_cast<QWidget*>(confirm_),
                          static_cast<QWidget*>(inlineError_)}) {
    layout->addWidget(widget);
  }

  save_ = new TlButton(
      texts.changePasswordSave(), [this] { submit(); }, TlButtonVariant::primary, look.buttonSize);
  save_->setKey(QStringLiteral("changePassword.submit"));
  save_->setFullWidth(look.fullWidthButton);

  note_ = new TlText(texts.changePasswordOtherDevices(), TalvioTypography::small(), ColorRole::inkMuted);
  note_->setAlignment(look.noteAlignment);
  note_->setObjectName(QStringLiteral("changePassword.note"));
}

ChangePasswordForm::~ChangePasswordForm() {
  // Must come before the loop below, which may delete fields_ and the three fields with it.
  emptyFields();
  // Widgets the frame never took are the form's own.
  for (QWidget* widget : {fields_.data(), static_cast<QWidget*>(save_.data()), static_cast<QWidget*>(note_.data())}) {
    if (widget && !widget->parent()) delete widget;
  }
}

void ChangePasswordForm::emptyFields() {
  // The field pointers are raw and point to children of fields_, so a null fields_ means they
  // dangle. This one check covers them all, here and in the other methods.
  if (!fields_) return;
  current_->setText(QString());
  new_->setText(QString());
  confirm_->setText(QString());
}

void ChangePasswordForm::submit() {
  // busy_ keeps a second request from starting while the first is still waiting for its answer.
  if (busy_ || !fields_) return;
  const QString current = current_->text();
  const QString next = new_->text();
  const QString confirmation = confirm_->text();
  const FieldProblems problems = validateChangePassword(current, next, confirmation);
  if (!problems.empty()) {
    error_ = AuthFieldErrors{problems};
    render();
    clearAndFocus(problems);
    return;
  }
  // Cleared before setBusy() renders, so old messages vanish as the request starts.
  error_.reset();
  setBusy(true);
  spawn(send(current, next, confirmation));
}

// The passwords are taken by value: the coroutine outlives submit(), whose local strings are gone
// once it returns.
QCoro::Task<> ChangePasswordForm::send(QString current, QString next, QString confirmation) {
  // Taken before the wait, because the form can be destroyed during it. After the co_await no
  // member may be touched until this guard has been checked.
  const LifetimeGuard alive = lifetime_.guard();
  auto controller = container_.read(sessionControllerProvider.notifier());
  auto changing = controller->changeOwnPassword(current, next, confirmation);
  const OwnPasswordAnswer answer = co_await std::move(changing);
  // A form that went meanwhile emptied its fields when it went.
  if (!alive) co_return;
  emptyFields();
  // A change that is done or a session that ended leaves here; aborted falls through and is shown
  // as an unknown error.
  if (const auto* end = std::get_if<AccountChangeEnd>(&answer); end && *end != AccountChangeEnd::aborted) {
    error_.reset();
    // Listeners see an idle form before they hear that it ended. Nothing touches the form after
    // the emit, since a receiver may close the frame and destroy it.
    setBusy(false);
    Q_EMIT ended(*end);
    co_return;
  }
  // Aborted: whether the change went through is unknown, so nothing is claimed.
  error_ = std::holds_alternative<AuthFormError>(answer) ? std::get<AuthFormError>(answer)
                                                         : AuthFormError(AuthUnknownError{});
  // Runs after error_ is set, so that the message appears, and before the focus moves, because the
  // fields are enabled again here and a disabled widget does not take focus.
  setBusy(false);
  if (const auto* fieldErrors = std::get_if<AuthFieldErrors>(&*error_)) {
    focusFirst(fieldErrors->fields);
  } else if (fields_) {
    // A form error belongs to no field, and the fields have just been emptied, so typing starts
    // again at the top.
    focus(current_);
  }
}

void ChangePasswordForm::setBusy(bool busy) {
  busy_ = busy;
  render();
  Q_EMIT busyChanged(busy);
}

// Rebuilds the visible state from busy_ and error_ alone, so it can be called at any time and as
// often as needed.
void ChangePasswordForm::render() {
  if (!fields_) return;
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(qobject_cast<QWidget*>(parent()));
  current_->setError(fieldErrorText(texts, error_, AuthField::currentPassword, true));
  new_->setError(fieldErrorText(texts, error_, AuthField::newPassword, true));
  confirm_->setError(fieldErrorText(texts, error_, AuthField::confirmPassword, true));
  for (TlTextField* field : {current_, new_, confirm_}) field->setFieldEnabled(!busy_);
  const auto formText = authFormErrorText(texts, error_);
  // Without a form error the old message stays in the hidden widget; visibility alone decides
  // whether it is seen.
  if (formText) inlineError_->setMessage(*formText);
  inlineError_->setVisible(formText.has_value());
  if (save_) save_->setBusy(busy_);
}

// Goes from top to bottom: problems in the new password and the confirmation focus new_. The last
// branch does not test its field, so a set without the first two ends up at confirm_.
void ChangePasswordForm::focusFirst(const FieldProblems& problems) {
  if (!fields_) return;
  if (problems.contains(AuthField::currentPassword)) {
    focus(current_);
  } else if (problems.contains(AuthField::newPassword)) {
    focus(new_);
  } else {
    focus(confirm_);
  }
}

// For local problems only, where valid input is kept. A bad new password also clears its
// confirmation, a bad confirmation clears just itself, and the current password stays. With
// problems in the current password and the confirmation, confirm_ is cleared and current_ gets the
// focus.
void ChangePasswordForm::clearAndFocus(const FieldProblems& problems) {
  if (!fields_) return;
  if (problems.contains(AuthField::newPassword)) {
    new_->setText(QString());
    confirm_->setText(QString());
  } else if (problems.contains(AuthField::confirmPassword)) {
    confirm_->setText(QString());
  }
  focusFirst(problems);
}

}  // namespace talvio
