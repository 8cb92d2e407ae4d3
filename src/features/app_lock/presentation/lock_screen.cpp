/*
 * Runs the lock screen: collects digits, has a full PIN checked, offers biometrics and lets the
 * user sign out. The input handlers and tasks change the members, and redraw() derives the texts,
 * the pad and the buttons from them. While a wait runs, countdown_ supplies the time left and the
 * pad is disabled. The status is read from the provider each time rather than kept here.
 */
#include "features/app_lock/presentation/lock_screen.h"

#include "core/diagnostics/uncaught_errors.h"
#include "core/router/screen_registry.h"
#include "core/utils/lifecycle/app_lifecycle.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_dialogs.h"
#include "features/app_lock/application/app_lock_providers.h"
#include "features/app_lock/domain/app_lock_rules.h"
#include "features/app_lock/presentation/app_lock_access.h"
#include "features/app_lock/presentation/pin_pad.h"
#include "features/app_lock/presentation/pin_scaffold.h"
#include "features/app_lock/presentation/pin_texts.h"
#include "features/auth/application/session_controller.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace talvio {

namespace {
const ScreenRegistration lockScreen{"locked",
                                    [](const ScreenRequest& r) -> QWidget* { return new LockScreen(r.container); }};
}  // namespace

LockScreen::LockScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      container_(container),
      countdown_([this] { return status(); }, [this] { redraw(); }, [this] { onWaitEnded(); }) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  pad_ = new PinPad;
  forgot_ = new TlButton(texts.pinForgotSignOut(), {}, TlButtonVariant::ghost, TlButtonSize::large);
  forgot_->setFullWidth(true);
  forgot_->setKey(QStringLiteral("lock.forgotPin"));
  scaffold_ = new PinScaffold(pad_, forgot_, nullptr, this);
  scaffold_->setObjectName(QStringLiteral("gate.locked"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scaffold_);

  lifetime_ += container_.listen(appLockControllerProvider, [this](const AppLockStatus&) {
    // Before redraw(), which asks countdown_ for the time left and would otherwise draw an old
    // wait.
    countdown_.sync();
    redraw();
  });
  // The biometric key appears as soon as the policy and the kind are known.
  lifetime_ += listenToPolicy(container_, [this] { redraw(); });
  lifetime_ += listenToBiometricKind(container_, [this] { redraw(); });
  lifetime_ += container_.read(appLifecycleProvider)->changes().listen([this](const AppLifecycleState& state) {
    // Just a return from hidden prompts again. A system prompt may only make the app inactive;
    // prompting on that return would open one prompt after another.
    if (state == AppLifecycleState::hidden) {
      hiddenSincePrompt_ = true;
    } else if (state == AppLifecycleState::resumed && hiddenSincePrompt_) {
      hiddenSincePrompt_ = false;
      spawn(promptBiometrics());
    }
  });
  countdown_.sync();
  redraw();
}

LockScreen::~LockScreen() = default;

std::shared_ptr<AppLockController> LockScreen::controller() const { return appLockControllerOf(container_); }

AppLockStatus LockScreen::status() const { return container_.read(appLockControllerProvider); }

void LockScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Later show events do not prompt; coming back to the app is handled by the lifecycle listener.
  if (shownOnce_) return;
  shownOnce_ = true;
  // After the first frame, so that the prompt opens over a drawn screen.
  QMetaObject::invokeMethod(
      this, [this] { spawn(promptBiometrics()); }, Qt::QueuedConnection);
}

void LockScreen::redraw() {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const AppLockStatus current = status();
  const auto waitLeft = countdown_.waitLeft();
  const bool waiting = waitLeft.has_value();
  // A running wait takes the place of message_ without erasing it.
  const std::optional<QString> shown = waiting ? std::optional<QString>(pinWaitText(texts, *waitLeft)) : message_;
  const bool isError = shown && (waiting || !messageIsNote_);
  scaffold_->setTexts(texts.pinLockTitle(), texts.pinLockSubtitle(), shown, isError);

  PinPad::Params pad;
  pad.entered = digits_.size();
  pad.onDigit = [this](const QString& digit) { onDigit(digit); };
  pad.onDelete = [this] { onDelete(); };
  pad.enabled = !busy_ && !waiting;
  // The pad drops its error look at the first new digit, while the message above it stays.
  pad.error = isError && digits_.isEmpty() && !waiting;
  const auto lock = controller();
  if (lock && lock->biometricsUsable()) {
    PinBiometricKey key;
    key.face = current.on() && biometricKindOf(container_) == BiometricKind::face;
    // While a PIN is being checked the key stays in view but does nothing.
    if (!busy_) key.onPressed = [this] { spawn(promptBiometrics()); };
    pad.biometric = key;
  }
  pad_->setParams(std::move(pad));
  forgot_->setOnPressed(busy_ ? std::function<void()>() : [this] { spawn(forgotPin()); });
}

void LockScreen::onDigit(const QString& digit) {
  // The size test also guards front(), which needs a non-empty string.
  if (busy_ || countdown_.waitLeft() || digits_.isFull() || digit.size() != 1) return;
  digits_.append(digit.front());
  redraw();
  // check() runs up to its first await at once and sets busy_, so no further digit or delete gets
  // in between.
  if (digits_.isFull()) spawn(check());
}

void LockScreen::onDelete() {
  if (busy_ || digits_.isEmpty()) return;
  digits_.removeLast();
  redraw();
}

void LockScreen::onWaitEnded() {
  const AppLockStatus current = status();
  const AppLockOn* on = current.on();
  // Were the limit 10, 4 failed attempts would leave 6. A status other than on counts as no
  // failures.
  message_ = pinTriesLeftText(AppLocalizations::ofOrEnglish(this),
                              AppLockRules::signOutAtAttempt - (on ? on->failedAttempts : 0));
  messageIsNote_ = false;
  redraw();
}

// Checks the full PIN and shows the outcome. Called with digits_ full.
QCoro::Task<> LockScreen::check() {
  const LifetimeGuard alive = lifetime_.guard();
  auto lock = controller();
  busy_ = true;
  redraw();
  auto checking = checkPinFailingClosed(std::move(lock), digits_);
  const PinCheck result = co_await std::move(checking);
  if (!alive) co_return;
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  busy_ = false;
  // Emptied after each check, whatever the result, so the next try starts from nothing.
  digits_.clear();
  messageIsNote_ = false;
  message_ = pinCheckMessage(texts, result);
  // A wrong PIN may have started a wait; redraw() has to know about it.
  countdown_.sync();
  redraw();
}

QCoro::Task<> LockScreen::promptBiometrics() {
  const LifetimeGuard alive = lifetime_.guard();
  const AppLockStatus current = status();
  const AppLockOn* on = current.on();
  // Leaves quietly when a prompt is already open, a PIN is being checked or biometrics are off.
  // Nothing has been set by then, so there is nothing to undo.
  if (prompting_ || busy_ || !on || !on->biometricsEnabled) co_return;
  auto lock = controller();
  if (!lock) co_return;
  // Kept apart from busy_, so the PIN pad stays usable while the prompt is pending.
  prompting_ = true;
  BiometricResult result = BiometricResult::unavailable;
  try {
    auto unlocking = lock->unlockWithBiometrics(AppLocalizations::ofOrEnglish(this).pinBiometricUnlockReason());
    result = co_await std::move(unlocking);
  } catch (...) {
    // The lock stays shut; the PIN still works.
  }
  if (!alive) co_return;
  prompting_ = false;
  // The other results leave the message as it was, so a cancelled prompt does not wipe out the
  // tries left.
  if (result == BiometricResult::lockedOut) {
    message_ = AppLocalizations::ofOrEnglish(this).pinBiometricLockedOut();
    // Marks the text as a note, so redraw() does not show it as an error.
    messageIsNote_ = true;
    redraw();
  }
}

QCoro::Task<> LockScreen::forgotPin() {
  const LifetimeGuard alive = lifetime_.guard();
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  auto asking = showTlConfirmDialog(this, texts.pinSignOutTitle(), texts.pinSignOutBody(), texts.pinSignOutConfirm(),
                                    std::nullopt, true);
  const bool confirmed = co_await std::move(asking);
  // The dialog may outlast the screen, so container_ is touched only while the screen is alive.
  if (!confirmed || !alive) co_return;
  spawn(container_.read(sessionControllerProvider.notifier())->signOut());
}

}  // namespace talvio
