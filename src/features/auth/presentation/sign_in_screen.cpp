/*
 * Shows the sign-in form, sends it and turns the answer into error texts, focus and temporary
 * locks. phoneText_ and passwordText_ keep what is typed, so build() can recreate the fields from
 * them. submit() starts a request and answered() stores its outcome; both call refresh(), which
 * derives the widgets' state from busy_, error_ and locks_. Locks are keyed by typedNumber(), so
 * editing the number can show or lift one through phoneChanged(). While locks exist, a timer runs
 * tick() to drop the expired ones and update the countdown.
 */
#include "features/auth/presentation/sign_in_screen.h"

#include "core/config/config_providers.h"
#include "core/domain/phone_field_input_formatter.h"
#include "core/domain/phone_number.h"
#include "core/network/backend_capabilities.h"
#include "core/router/app_gate_state.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/router/screen_registry.h"
#include "core/theme/talvio_typography.h"
#include "core/widgets/line_edit_formatting.h"
#include "core/widgets/tl_banner.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_text_field.h"
#include "features/auth/application/auth_form_texts.h"
#include "features/auth/application/session_controller.h"
#include "features/auth/presentation/auth_desktop_card.h"
#include "core/widgets/kit_widget.h"
#include "features/auth/presentation/auth_inline_error.h"
#include "features/auth/presentation/auth_logo.h"
#include "features/auth/presentation/auth_phone_page.h"
#include "features/policy/application/policy_providers.h"
#include "l10n/app_localizations.h"

#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace talvio {

namespace {

const ScreenRegistration signInScreen{"signIn", [](const ScreenRequest& request) -> QWidget* {
                                        return new SignInScreen(request.container, request.router);
                                      }};

// Any other kind of gate gives nullopt, just as a signed-out gate without an approved number does.
std::optional<QString> approvedPhoneOf(const AppGate& gate) {
  const auto* signedOut = gate.as<AppGateSignedOut>();
  return signedOut ? signedOut->approvedPhone : std::nullopt;
}

// The pointer leads into the optional's own storage, so it must not be kept across an assignment
// or reset of error. Null means either no error or an error of another kind.
const FieldProblems* fieldProblemsOf(const std::optional<AuthFormError>& error) {
  const auto* fields = error ? std::get_if<AuthFieldErrors>(&*error) : nullptr;
  return fields ? &fields->fields : nullptr;
}

// Points into error like fieldProblemsOf(), with the same limit on how long the pointer holds.
const AuthRateLimited* rateLimitOf(const std::optional<AuthFormError>& error) {
  return error ? std::get_if<AuthRateLimited>(&*error) : nullptr;
}

}  // namespace

SignInScreen::SignInScreen(ProviderContainer& container, AppRouter& router, QWidget* parent)
    : AuthScreen(container, router, QStringLiteral("gate.signIn"), parent) {
  // The number of a just-approved request is offered once, when the screen opens.
  if (const auto approved = approvedPhoneOf(container_.read(appGateProvider))) phoneText_ = phoneFieldText(*approved);
  // The starting value for phoneChanged(), so a prefilled number does not count as an edit.
  lastTypedNumber_ = typedNumber();
  // From here on the gate switches the banner and leaves the typed number alone. A call that
  // arrives before rebuild() just sets approvedBanner_, because refresh() returns while submit_ is
  // null.
  lifetime_ += container_.listen(
      appGateProvider,
      [this](const AppGate& gate) {
        approvedBanner_ = approvedPhoneOf(gate).has_value();
        refresh();
      },
      true);
  rebuild();
}

SignInScreen::~SignInScreen() = default;

QWidget* SignInScreen::build() {
  const bool wide = isTwoPane();
  setBackgroundRole(wide ? ColorRole::bg : ColorRole::surface);
  banner_ = new TlBanner(TlBannerTone::success, AppLocalizations::ofOrEnglish(this).signInApprovedBody(),
                         AppLocalizations::ofOrEnglish(this).signInApprovedTitle());
  banner_->setObjectName(QStringLiteral("signIn.approvedBanner"));
  QWidget* form = buildForm(wide);
  // Cleared first because this build may not offer the button, and refresh() takes a non-null
  // pointer for a button of the current layout. contactSupport_ is cleared in the wide layout for
  // the same reason.
  requestAccess_ = nullptr;
  if (requestAccessOffered()) {
    requestAccess_ = new TlButton(AppLocalizations::ofOrEnglish(this).signInRequestAccess(), {},
                                  TlButtonVariant::secondary, wide ? TlButtonSize::desktop : TlButtonSize::large);
    requestAccess_->setKey(QStringLiteral("signIn.requestAccess"));
    requestAccess_->setFullWidth(true);
  }
  const bool deviceApproval = container_.read(backendCapabilitiesProvider).deviceApproval;
  auto* footer = new TlText(deviceApproval ? AppLocalizations::ofOrEnglish(this).signInFooterDeviceApproval()
                                           : AppLocalizations::ofOrEnglish(this).signInFooterAdminApproval(),
                            TalvioTypography::small(), ColorRole::inkMuted);
  footer->setObjectName(QStringLiteral("signIn.footer"));

  QWidget* frame = nullptr;
  if (wide) {
    contactSupport_ = nullptr;
    std::vector<QWidget*> parts{buildHeading(true), banner_, form};
    if (requestAccess_) parts.push_back(requestAccess_);
    parts.push_back(footer);
    frame = new AuthDesktopCard(parts, 24);
  } else {
    contactSupport_ = new TlButton(AppLocalizations::ofOrEnglish(this).signInContactSupport(), {},
                                   TlButtonVariant::ghost, TlButtonSize::medium);
    contactSupport_->setKey(QStringLiteral("signIn.contactSupport"));
    contactSupport_->setFullWidth(true);
    footer->setAlignment(Qt::AlignHCenter);
    // Without the request-access button its room stays, so the layout does not jump.
    QWidget* requestSlot = requestAccess_ ? requestAccess_ : AuthPhonePage::gap(48);
    frame = new AuthPhonePage(
        {buildHeading(false), AuthPhonePage::gap(24), column({banner_}, 0), form, AuthPhonePage::gap(16), requestSlot,
         AuthPhonePage::gap(8), contactSupport_, nullptr, AuthPhonePage::gap(24), footer},
        QMargins(24, 32, 24, 24));
  }
  // Comes last, when the pointers of this build are all in place: the new banner, error and
  // buttons get their visibility and actions here.
  refresh();
  return frame;
}

// compact is true for the desktop card, where 4 instead of 16 pixels separate the logo from the
// title.
QWidget* SignInScreen::buildHeading(bool compact) {
  auto* title =
      new TlText(AppLocalizations::ofOrEnglish(this).appTitle(), TalvioTypography::pageTitle(), ColorRole::ink);
  title->setHeading(true);
  auto* subtitle =
      new TlText(AppLocalizations::ofOrEnglish(this).signInSubtitle(), TalvioTypography::body(), ColorRole::inkMuted);
  auto* heading = new QWidget;
  auto* layout = new QVBoxLayout(heading);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(new AuthLogo(compact), 0, Qt::AlignLeft | Qt::AlignVCenter);
  layout->addSpacing(compact ? 4 : 16);
  layout->addWidget(title);
  layout->addWidget(subtitle);
  return heading;
}

QWidget* SignInScreen::buildForm(bool wide) {
  const TlTextFieldSize size = wide ? TlTextFieldSize::medium : TlTextFieldSize::large;
  phoneField_ = new TlTextField;
  phoneField_->setKey(QStringLiteral("signIn.phone"));
  phoneField_->setLabel(AppLocalizations::ofOrEnglish(this).signInUsernameLabel());
  phoneField_->setHint(AppLocalizations::ofOrEnglish(this).signInUsernameHint());
  phoneField_->setPrefixText(AppLocalizations::ofOrEnglish(this).phoneCountryPrefix());
  phoneField_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  phoneField_->setSize(size);
  phoneField_->setText(phoneText_);
  // Signing in starts in the username field.
  phoneField_->setAutofocus(true);
  // Attached after setText(), so putting the saved number back does not run this callback. It
  // leads to phoneChanged() and not just to phoneText_, because the lock on show depends on the
  // number.
  phoneFormatting_ = new LineEditFormatting(phoneField_->editor(), std::make_shared<PhoneFieldInputFormatter>(),
                                            [this](const QString& text) { phoneChanged(text); });
  // Return moves on to the password while that is empty and submits once both can be sent, for
  // instance after correcting a mistyped number.
  phoneField_->setOnSubmitted([this](const QString&) {
    if (passwordText_.isEmpty()) {
      passwordField_->editor()->setFocus(Qt::OtherFocusReason);
    } else {
      submit();
    }
  });

  passwordField_ = new TlTextField;
  passwordField_->setKey(QStringLiteral("signIn.password"));
  passwordField_->setLabel(AppLocalizations::ofOrEnglish(this).signInPasswordLabel());
  passwordField_->setHint(AppLocalizations::ofOrEnglish(this).signInPasswordHint());
  passwordField_->setObscure(true);
  passwordField_->setSize(size);
  passwordField_->setText(passwordText_);
  passwordField_->setOnChanged([this](const QString& text) { passwordText_ = text; });
  passwordField_->setOnSubmitted([this](const QString&) { submit(); });

  formError_ = new AuthInlineError(QString());
  formError_->setKey(QStringLiteral("signIn.error"));

  submit_ = new TlButton(AppLocalizations::ofOrEnglish(this).signInSubmit(), {}, TlButtonVariant::primary,
                         wide ? TlButtonSize::desktop : TlButtonSize::large);
  submit_->setKey(QStringLiteral("signIn.submit"));
  submit_->setFullWidth(true);
  return column({phoneField_, passwordField_, formError_, submit_}, 16);
}

// Can run after any change of state, since it works out each value afresh. The lock is looked up
// for the number now in the field, not for the one last sent.
void SignInScreen::refresh() {
  // The gate listener can get here before the first build, when none of the widgets exist.
  if (!submit_) return;
  phoneField_->setError(phoneErrorText());
  passwordField_->setError(fieldErrorText(AppLocalizations::ofOrEnglish(this), error_, AuthField::password));
  const std::optional<QString> formWide = formWideText();
  if (formWide) formError_->setMessage(*formWide);
  formError_->setVisible(formWide.has_value());
  // Wrong credentials are the password's error: its field describes itself with it.
  if (formWide && error_ && std::holds_alternative<AuthInvalidCredentials>(*error_)) {
    passwordField_->editor()->setAccessibleDescription(*formWide);
  }
  banner_->setVisible(approvedBanner_);
  submit_->setBusy(busy_);
  // Left empty while the typed number is locked, which takes the action from the button. submit()
  // tests the lock again, because Return in a field reaches it without the button.
  std::function<void()> press;
  if (!isLocked(typedNumber())) press = [this] { submit(); };
  submit_->setOnPressed(std::move(press));
  // The returned function outlives this call, so it holds its own copy of location. While a
  // request runs it is empty, and neither button leads away from the screen until the answer.
  const auto goTo = [this](const QString& location) -> std::function<void()> {
    if (busy_) return {};
    return [this, location] { router_.go(location); };
  };
  if (requestAccess_) requestAccess_->setOnPressed(goTo(AppRoutes::requestAccess));
  if (contactSupport_) contactSupport_->setOnPressed(goTo(AppRoutes::signInSupport));
}

void SignInScreen::submit() {
  // Taken before the request and carried along to answered(). The field can be edited during the
  // wait, and a rate limit has to lock the number that was sent, not the one typed since.
  const QString number = typedNumber();
  if (busy_ || isLocked(number)) return;
  busy_ = true;
  error_.reset();
  refresh();
  auto controller = container_.read(sessionControllerProvider.notifier());
  auto task = controller->signIn(phoneText_, passwordText_);
  lifetime_.run(std::move(task),
                [this, number](std::optional<AuthFormError> error) { answered(number, std::move(error)); });
}

// error_, submittedNumber_ and a possible lock are all set before refresh(), because
// formWideText() reads the three together.
void SignInScreen::answered(const QString& number, std::optional<AuthFormError> error) {
  busy_ = false;
  error_ = std::move(error);
  submittedNumber_ = number;
  // The password never outlives an answer.
  passwordText_.clear();
  passwordField_->setText(QString());
  if (const auto* limited = rateLimitOf(error_);
      limited && limited->retryAfter && *limited->retryAfter > limited->retryAfter->zero()) {
    // A positive wait is needed for a lock: 30 seconds closes the number for that long, while a
    // missing or zero retryAfter leaves just the error text and lets the user try again at once.
    lock(number, *limited->retryAfter);
  }
  if (const FieldProblems* fields = fieldProblemsOf(error_)) {
    (fields->count(AuthField::phone) ? phoneField_ : passwordField_)->editor()->setFocus(Qt::OtherFocusReason);
  } else if (error_ && std::holds_alternative<AuthInvalidCredentials>(*error_)) {
    passwordField_->editor()->setFocus(Qt::OtherFocusReason);
  }
  refresh();
  // Field errors read themselves out; the form's error is read out here, once per answer.
  if (const std::optional<QString> formWide = formWideText(); formWide && formError_->isVisible()) {
    // isVisible() is also false when a parent is hidden, so an error on a screen that is not
    // showing is not announced.
    announce(formError_, *formWide);
  }
}

void SignInScreen::phoneChanged(const QString& text) {
  phoneText_ = text;
  const QString number = typedNumber();
  // Compares what the number amounts to, so an edit that only moves spaces ends here.
  if (number == lastTypedNumber_) return;
  lastTypedNumber_ = number;
  // Apart from rate limits, no error depends on the number, so other errors stay as they are while
  // the user types.
  if (!locks_.empty() || rateLimitOf(error_)) refresh();
}

// Stores the end of the wait on the monotonic clock, which a change of the system time does not
// move: at 100 s, a wait of 30 s gives 130 s. A new limit for the same number replaces the old
// one, and a single timer serves all numbers.
void SignInScreen::lock(const QString& number, std::chrono::nanoseconds wait) {
  locks_[number] = Clock::current().monotonicNow() + wait;
  if (!ticker_)
    ticker_ = Clock::current().startTimer(
        std::chrono::seconds(1), [this] { tick(); }, true);
}

// Runs once a second while locks exist. An entry that ends exactly now is removed, which matches
// isLocked(), where the end must still lie ahead. The closing refresh() redraws the countdown and
// gives the button its action back.
void SignInScreen::tick() {
  const auto now = Clock::current().monotonicNow();
  for (auto it = locks_.begin(); it != locks_.end();) {
    if (it->second > now) {
      ++it;
      continue;
    }
    // The error has to go with its lock. Otherwise formWideText() would find no lock, see that the
    // number is still the submitted one and show the rate limit again.
    if (it->first == submittedNumber_ && rateLimitOf(error_)) error_.reset();
    it = locks_.erase(it);
  }
  // Stopped outside its own callback.
  if (locks_.empty()) {
    // Resetting ticker_ here would destroy the callback while it runs, so it waits for the event
    // loop. A new lock may come in between; lock() then finds ticker_ still set and starts no
    // other, which is why emptiness is tested again.
    QTimer::singleShot(0, this, [this] {
      if (locks_.empty()) ticker_.reset();
    });
  }
  refresh();
}

// Compares with the clock rather than trusting the entry's presence, so a lock ends on time even
// if tick() has not yet removed it.
bool SignInScreen::isLocked(const QString& number) const {
  const auto it = locks_.find(number);
  return it != locks_.end() && it->second > Clock::current().monotonicNow();
}

// The key for locks_ and submittedNumber_. A number that can be normalised has one form however it
// is spaced; for anything else "12 34" and "1234" both give "1234".
QString SignInScreen::typedNumber() const {
  if (const auto normalised = normalisePhone(phoneText_)) return *normalised;
  QString compact = phoneText_;
  compact.remove(QLatin1Char(' '));
  return compact;
}

// Uses this screen's own username texts in place of fieldErrorText(). Any problem other than a
// missing entry reads as invalid.
std::optional<QString> SignInScreen::phoneErrorText() const {
  const FieldProblems* fields = fieldProblemsOf(error_);
  if (!fields) return std::nullopt;
  const auto it = fields->find(AuthField::phone);
  if (it == fields->end()) return std::nullopt;
  return it->second == FieldProblem::required ? AppLocalizations::ofOrEnglish(this).signInUsernameRequired()
                                              : AppLocalizations::ofOrEnglish(this).signInUsernameInvalid();
}

// A running lock on the typed number comes first, even if error_ has since changed to something
// else. Failing that, the text follows error_, except for a timed limit that belongs to another
// number.
std::optional<QString> SignInScreen::formWideText() const {
  const QString number = typedNumber();
  if (isLocked(number)) {
    const auto left = locks_.at(number) - Clock::current().monotonicNow();
    // Rounds up so the text does not promise too short a wait: 29.2 s left reads as 30. The clock
    // is read again after isLocked(), so the rest may have reached zero by now; the lower bound
    // keeps it at 1.
    const auto seconds = std::max<long long>(1, std::chrono::ceil<std::chrono::seconds>(left).count());
    return rateLimitText(AppLocalizations::ofOrEnglish(this), std::chrono::seconds(seconds));
  }
  const AuthRateLimited* limited = rateLimitOf(error_);
  // A limit with a wait concerns the number that was sent, so it disappears when another is typed
  // and returns with the first. A limit without a wait has no lock and shows for whatever number
  // is typed.
  if (limited && limited->retryAfter && *limited->retryAfter > limited->retryAfter->zero() &&
      submittedNumber_ != number) {
    return std::nullopt;
  }
  return authFormErrorText(AppLocalizations::ofOrEnglish(this), error_);
}

// The feature flag is decisive when off. With it on, a policy that is still loading or failed
// without a value counts as open, and build() reads the answer once for each layout.
bool SignInScreen::requestAccessOffered() const {
  if (!container_.read(featureFlagsProvider).requestAccess) return false;
  // Offered until a known policy says requests are closed.
  const AsyncValue<SecurityPolicy> policy = container_.read(securityPolicyProvider);
  const SecurityPolicy* known = policy.valueOrNull();
  return !known || known->accessRequestsEnabled;
}

}  // namespace talvio
