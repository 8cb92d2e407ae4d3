/*
 * Runs the form for a forced password change. Its two fields, error line and save button are made
 * once in the constructor and kept, so typed text survives a change of layout; build() only sets
 * them into a new frame. submit() hands the passwords to the session controller and answered()
 * takes the result. render() puts busy_ and error_ on the kept widgets. Because build() uses all
 * four widgets, they must exist before the first rebuild().
 */
#include "features/auth/presentation/new_password_screen.h"

#include "core/di/di.h"
#include "core/router/screen_registry.h"
#include "core/theme/talvio_typography.h"
#include "core/widgets/tl_banner.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_text_field.h"
#include "features/auth/application/auth_form_texts.h"
#include "features/auth/application/session_controller.h"
#include "features/auth/presentation/auth_desktop_card.h"
#include "features/auth/presentation/auth_inline_error.h"
#include "features/auth/presentation/auth_phone_page.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace talvio {

namespace {

const ScreenRegistration newPasswordScreen{"newPassword", [](const ScreenRequest& request) -> QWidget* {
                                             return new NewPasswordScreen(request.container, request.router);
                                           }};

TlTextField* makePasswordField(const QString& label, const QString& hint, const QString& key) {
  auto* field = new TlTextField;
  field->setLabel(label);
  field->setHint(hint);
  field->setObscure(true);
  field->setKey(key);
  return field;
}

}  // namespace

NewPasswordScreen::NewPasswordScreen(ProviderContainer& container, AppRouter& router, QWidget* parent)
    : AuthScreen(container, router, QStringLiteral("gate.newPassword"), parent) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  password_ = makePasswordField(texts.changePasswordNewLabel(), texts.changePasswordNewHint(),
                                QStringLiteral("newPassword.password"));
  confirm_ = makePasswordField(texts.changePasswordConfirmLabel(), texts.changePasswordConfirmHint(),
                               QStringLiteral("newPassword.confirm"));
  // Submitting the first field moves on to the second; only the second one submits the form.
  password_->setOnSubmitted([this](const QString&) { confirm_->editor()->setFocus(Qt::OtherFocusReason); });
  confirm_->setOnSubmitted([this](const QString&) { submit(); });
  inlineError_ = new AuthInlineError(QString());
  inlineError_->setKey(QStringLiteral("newPassword.error"));
  inlineError_->hide();
  save_ = new TlButton(
      texts.changePasswordSave(), [this] { submit(); }, TlButtonVariant::primary);
  save_->setKey(QStringLiteral("newPassword.submit"));
  save_->setFullWidth(true);
  // Gives the widgets an owner until build() places them. The casts are needed because the list
  // must have a single element type.
  for (QWidget* widget : {static_cast<QWidget*>(password_), static_cast<QWidget*>(confirm_),
                          static_cast<QWidget*>(inlineError_), static_cast<QWidget*>(save_)}) {
    widget->setParent(this);
  }
  rebuild();
}

// Empties both fields before they go. Child widgets are deleted later, by the QWidget destructor,
// so both pointers are still valid here.
NewPasswordScreen::~NewPasswordScreen() {
  password_->setText(QString());
  confirm_->setText(QString());
}

// Lays the form out for the width class; the fields and their texts move
// into the new frame before the old one goes.
QWidget* NewPasswordScreen::build() {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const bool twoPane = isTwoPane();
  setBackgroundRole(twoPane ? ColorRole::bg : ColorRole::surface);

  auto* title = new TlText(texts.newPasswordTitle(), TalvioTypography::sectionTitle(), ColorRole::ink);
  title->setHeading(true);
  auto* banner = new TlBanner(TlBannerTone::warning, texts.newPasswordAdministratorSet());
  banner->setObjectName(QStringLiteral("newPassword.banner"));
  const TlTextFieldSize fieldSize = twoPane ? TlTextFieldSize::medium : TlTextFieldSize::large;
  // Set on each build, since the kept widgets would otherwise carry the size of the former layout.
  password_->setSize(fieldSize);
  confirm_->setSize(fieldSize);
  save_->setSize(twoPane ? TlButtonSize::desktop : TlButtonSize::large);

  auto* fields = new QWidget;
  auto* fieldColumn = new QVBoxLayout(fields);
  fieldColumn->setContentsMargins(0, 0, 0, 0);
  fieldColumn->setSpacing(16);
  fieldColumn->addWidget(password_);
  fieldColumn->addWidget(confirm_);
  // Placed even while hidden. Each kept widget has to move on every build: one left in the old
  // frame would be deleted with it, and its member would dangle.
  fieldColumn->addWidget(inlineError_);

  QWidget* frame = nullptr;
  if (twoPane) {
    auto* heading = new QWidget;
    auto* headingColumn = new QVBoxLayout(heading);
    headingColumn->setContentsMargins(0, 0, 0, 0);
    headingColumn->setSpacing(4);
    headingColumn->addWidget(title);
    headingColumn->addWidget(new TlText(texts.newPasswordSubtitle(), TalvioTypography::body(), ColorRole::inkMuted));
    frame = new AuthDesktopCard({heading, banner, fields, save_}, 20);
  } else {
    auto* note = new TlText(texts.changePasswordOtherDevices(), TalvioTypography::small(), ColorRole::inkMuted);
    note->setAlignment(Qt::AlignHCenter);
    // The null takes up the spare height, so the button and the note sit at the bottom of a tall
    // window. When there is none to spare it shrinks to nothing, and the 16 px gap after it still
    // parts the fields from the button.
    frame = new AuthPhonePage({title, AuthPhonePage::gap(16), banner, AuthPhonePage::gap(16), fields, nullptr,
                               AuthPhonePage::gap(16), save_, AuthPhonePage::gap(16), note},
                              QMargins(24, 24, 24, 24));
  }
  render();
  return frame;
}

void NewPasswordScreen::submit() {
  // The button, the second field and outside callers all lead here, so the check is made here and
  // not only on the button.
  if (busy_) return;
  busy_ = true;
  error_.reset();
  render();
  auto controller = container_.read(sessionControllerProvider.notifier());
  // The two texts are not compared here; whatever the controller finds wrong comes back through
  // answered().
  auto changing = controller->changePassword(password_->text(), confirm_->text());
  lifetime_.run(std::move(changing), [this](std::optional<AuthFormError> answer) { answered(std::move(answer)); });
}

void NewPasswordScreen::answered(std::optional<AuthFormError> answer) {
  busy_ = false;
  // Copied, not moved: fieldErrors below points into answer, and a moved-from answer could have
  // lost its fields, which would send the focus to the wrong place.
  error_ = answer;
  render();
  const auto* fieldErrors = answer ? std::get_if<AuthFieldErrors>(&*answer) : nullptr;
  // No error, or one that belongs to no field, leaves the focus and the typed texts alone.
  if (!fieldErrors) return;
  // If both fields have errors, the new password comes first and the confirmation keeps its text.
  // With any other field error the confirmation is emptied, to be typed again.
  if (fieldErrors->fields.contains(AuthField::newPassword)) {
    password_->editor()->setFocus(Qt::OtherFocusReason);
  } else {
    confirm_->setText(QString());
    confirm_->editor()->setFocus(Qt::OtherFocusReason);
  }
}

// Updates the widgets in place instead of rebuilding, so the form isn't laid out anew on each
// submit. An empty error_ leads to the error line being hidden.
void NewPasswordScreen::render() {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  password_->setError(fieldErrorText(texts, error_, AuthField::newPassword));
  confirm_->setError(fieldErrorText(texts, error_, AuthField::confirmPassword));
  const auto formText = authFormErrorText(texts, error_);
  // The message is set before the line is shown; without one the line is hidden and its old text
  // stays unseen.
  if (formText) inlineError_->setMessage(*formText);
  inlineError_->setVisible(formText.has_value());
  save_->setBusy(busy_);
}

}  // namespace talvio
