/*
 * Lays out the access request form in two shapes, a card when isTwoPane() holds and a phone page
 * otherwise, and sends it to the session controller. What is typed is kept in name_, phone_ and
 * password_ as well as in the widgets, so build() can create new fields and fill them again. busy_
 * and error_ hold the state of the request, and refresh() carries them to the widgets. A
 * submission runs from send() to answered(); each changes that state first and calls refresh()
 * afterwards.
 */
#include "features/auth/presentation/request_access_screen.h"

#include "core/domain/phone_field_input_formatter.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/router/screen_registry.h"
#include "core/theme/talvio_typography.h"
#include "core/widgets/line_edit_formatting.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_text_field.h"
#include "core/widgets/tl_top_bar.h"
#include "features/auth/application/auth_form_texts.h"
#include "features/auth/application/session_controller.h"
#include "features/auth/presentation/auth_desktop_card.h"
#include "features/auth/presentation/auth_inline_error.h"
#include "features/auth/presentation/auth_phone_page.h"
#include "l10n/app_localizations.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace talvio {

namespace {

// Nothing else in this source names the object: constructing it is what ties the factory to the
// name. The screen is created without a parent, so whoever asks for it has to take it over.
const ScreenRegistration requestAccessScreen{"requestAccess", [](const ScreenRequest& request) -> QWidget* {
                                               return new RequestAccessScreen(request.container, request.router);
                                             }};

void focus(TlTextField* field) { field->editor()->setFocus(Qt::OtherFocusReason); }

}  // namespace

RequestAccessScreen::RequestAccessScreen(ProviderContainer& container, AppRouter& router, QWidget* parent)
    : AuthScreen(container, router, QStringLiteral("gate.requestAccess"), parent) {
  // Called in this constructor's body because the virtual build() cannot reach this class while
  // the base constructor is still running.
  rebuild();
}

// Makes new widgets and overwrites the member pointers with them. Both layouts call refresh()
// after the fields, formError_ and send_ are assigned, since it uses those without a null check.
QWidget* RequestAccessScreen::build() {
  const bool wide = isTwoPane();
  setBackgroundRole(wide ? ColorRole::bg : ColorRole::surface);
  QWidget* fields = buildFields(wide);
  send_ = new TlButton(AppLocalizations::ofOrEnglish(this).requestAccessSubmit(), {}, TlButtonVariant::primary,
                       wide ? TlButtonSize::desktop : TlButtonSize::large);
  send_->setKey(QStringLiteral("requestAccess.submit"));
  send_->setFullWidth(true);

  if (wide) {
    auto* title = new TlText(AppLocalizations::ofOrEnglish(this).requestAccessTitle(), TalvioTypography::sectionTitle(),
                             ColorRole::ink);
    title->setHeading(true);
    auto* intro = new TlText(AppLocalizations::ofOrEnglish(this).requestAccessIntroShort(), TalvioTypography::body(),
                             ColorRole::inkMuted);
    back_ = new TlButton(AppLocalizations::ofOrEnglish(this).requestAccessBack(), {}, TlButtonVariant::ghost,
                         TlButtonSize::desktop);
    back_->setKey(QStringLiteral("requestAccess.back"));
    back_->setFullWidth(true);
    refresh();
    return new AuthDesktopCard({column({title, intro}, 4), fields, column({send_, back_}, 4)}, 20);
  }

  // A wide build may have left its button here. refresh() takes a non-null back_ for a button of
  // the current layout, so the pointer has to be cleared; on the phone page the top bar leads back
  // instead.
  back_ = nullptr;
  auto* frame = new QWidget;
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new TlTopBar(
      {.title = AppLocalizations::ofOrEnglish(this).requestAccessTitle(), .showBack = true, .divider = true});
  bar->setOnBack([this] { router_.go(AppRoutes::signIn); });
  layout->addWidget(bar);
  auto* intro = new TlText(AppLocalizations::ofOrEnglish(this).requestAccessIntro(), TalvioTypography::body(),
                           ColorRole::inkMuted);
  auto* footer = new TlText(AppLocalizations::ofOrEnglish(this).requestAccessFooter(), TalvioTypography::small(),
                            ColorRole::inkMuted);
  footer->setAlignment(Qt::AlignHCenter);
  layout->addWidget(new AuthPhonePage({intro, AuthPhonePage::gap(24), fields, nullptr, AuthPhonePage::gap(24), send_,
                                       AuthPhonePage::gap(16), footer},
                                      QMargins(24, 24, 24, 24)),
                    1);
  refresh();
  return frame;
}

// Each field gets its saved text before its change handler, so filling it in is not reported back
// as typing. Return walks from name to phone to password and sends from there.
QWidget* RequestAccessScreen::buildFields(bool wide) {
  const TlTextFieldSize size = wide ? TlTextFieldSize::medium : TlTextFieldSize::large;
  nameField_ = new TlTextField;
  nameField_->setKey(QStringLiteral("requestAccess.name"));
  nameField_->setLabel(AppLocalizations::ofOrEnglish(this).requestAccessNameLabel());
  nameField_->setSize(size);
  nameField_->setText(name_);
  nameField_->setOnChanged([this](const QString& text) { name_ = text; });
  nameField_->setOnSubmitted([this](const QString&) { focus(phoneField_); });

  phoneField_ = new TlTextField;
  phoneField_->setKey(QStringLiteral("requestAccess.phone"));
  phoneField_->setLabel(AppLocalizations::ofOrEnglish(this).requestAccessPhoneLabel());
  phoneField_->setPrefixText(AppLocalizations::ofOrEnglish(this).phoneCountryPrefix());
  phoneField_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  if (!wide) phoneField_->setHelper(AppLocalizations::ofOrEnglish(this).requestAccessPhoneNote());
  phoneField_->setSize(size);
  phoneField_->setText(phone_);
  // Stands in for setOnChanged() on this field: phone_ receives the text that the formatting
  // reports.
  new LineEditFormatting(phoneField_->editor(), std::make_shared<PhoneFieldInputFormatter>(),
                         [this](const QString& text) { phone_ = text; });
  phoneField_->setOnSubmitted([this](const QString&) { focus(passwordField_); });

  passwordField_ = new TlTextField;
  passwordField_->setKey(QStringLiteral("requestAccess.password"));
  passwordField_->setLabel(AppLocalizations::ofOrEnglish(this).requestAccessPasswordLabel());
  passwordField_->setHint(AppLocalizations::ofOrEnglish(this).requestAccessPasswordHint());
  passwordField_->setObscure(true);
  passwordField_->setSize(size);
  passwordField_->setText(password_);
  passwordField_->setOnChanged([this](const QString& text) { password_ = text; });
  passwordField_->setOnSubmitted([this](const QString&) { send(); });

  // Starts without a message; refresh() decides on its text and whether it shows.
  formError_ = new AuthInlineError(QString());
  formError_->setKey(QStringLiteral("requestAccess.error"));
  return column({nameField_, phoneField_, passwordField_, formError_}, 16);
}

// Works from error_ and busy_ alone, so it fits after any change to them and also after a rebuild
// in the middle of a request, when the new widgets must show the same state as the old ones.
void RequestAccessScreen::refresh() {
  nameField_->setError(fieldErrorText(AppLocalizations::ofOrEnglish(this), error_, AuthField::name));
  phoneField_->setError(fieldErrorText(AppLocalizations::ofOrEnglish(this), error_, AuthField::phone));
  passwordField_->setError(
      fieldErrorText(AppLocalizations::ofOrEnglish(this), error_, AuthField::password, false, /*creating=*/true));
  const std::optional<QString> formWide = authFormErrorText(AppLocalizations::ofOrEnglish(this), error_);
  // Without a form-wide error the previous message stays in the widget, which the next line hides.
  if (formWide) formError_->setMessage(*formWide);
  formError_->setVisible(formWide.has_value());
  send_->setBusy(busy_);
  send_->setOnPressed([this] { send(); });
  if (back_) {
    std::function<void()> back;
    // While a request runs, back stays an empty function, so the button has no action until the
    // answer is in.
    if (!busy_) back = [this] { router_.go(AppRoutes::signIn); };
    back_->setOnPressed(std::move(back));
  }
}

void RequestAccessScreen::send() {
  // Return in the password field gets here without passing the button, so a second request during
  // the first has to be stopped here and not by the busy button.
  if (busy_) return;
  busy_ = true;
  // The errors of the last attempt disappear as the new one starts.
  error_.reset();
  refresh();
  const AccessRequestForm form{name_, phone_, password_};
  auto task = container_.read(sessionControllerProvider.notifier())->requestAccess(form);
  lifetime_.run(std::move(task), [this](std::optional<AuthFormError> error) { answered(std::move(error)); });
}

// Takes success and failure alike; an empty error means there is nothing to correct. The password
// is dropped from the member and the field in both cases, so another attempt needs it typed again,
// while name and phone stay.
void RequestAccessScreen::answered(std::optional<AuthFormError> error) {
  busy_ = false;
  error_ = std::move(error);
  password_.clear();
  passwordField_->setText(QString());
  // Focus goes to the topmost field with a problem: with errors on phone and password it lands on
  // phone. An error that concerns the whole form is no AuthFieldErrors and leaves the focus where
  // it is.
  if (const auto* fields = error_ ? std::get_if<AuthFieldErrors>(&*error_) : nullptr) {
    if (fields->fields.count(AuthField::name)) {
      focus(nameField_);
    } else if (fields->fields.count(AuthField::phone)) {
      focus(phoneField_);
    } else {
      focus(passwordField_);
    }
  }
  refresh();
}

}  // namespace talvio
