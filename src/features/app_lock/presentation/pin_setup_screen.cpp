/*
 * Runs the steps for setting, changing or turning off the PIN. Change and turn-off start by
 * checking the current PIN; the others start at choosing a new one, which is then typed again and
 * saved. A fourth digit triggers complete(), which moves on at once or starts a coroutine, and
 * goTo() opens each next step with an empty buffer. While a coroutine waits, busy_ blocks typing,
 * deleting and the back button.
 */
#include "features/app_lock/presentation/pin_setup_screen.h"

#include "core/theme/talvio_icons.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/router/screen_registry.h"
#include "core/theme/talvio_typography.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_text.h"
#include "features/app_lock/application/app_lock_providers.h"
#include "features/app_lock/presentation/app_lock_access.h"
#include "features/app_lock/presentation/pin_pad.h"
#include "features/app_lock/presentation/pin_scaffold.h"
#include "features/app_lock/presentation/pin_texts.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace talvio {

namespace {

// The flow is captured by value, since the builder outlives this call.
ScreenBuilder setupFor(PinFlow flow) {
  return [flow](const ScreenRequest& r) -> QWidget* { return new PinSetupScreen(r.container, r.router, flow); };
}

// One screen class serves four routes; only the flow differs.
const ScreenRegistration requiredSetup{"appLockSetup", setupFor(PinFlow::required)};
const ScreenRegistration createPin{"settingsCreatePin", setupFor(PinFlow::turnOn)};
const ScreenRegistration changePin{"settingsChangePin", setupFor(PinFlow::change)};
const ScreenRegistration turnOffPin{"settingsTurnOffAppLock", setupFor(PinFlow::turnOff)};

QString stepName(PinSetupScreen::Step step) {
  switch (step) {
    case PinSetupScreen::Step::current:
      return QStringLiteral("current");
    case PinSetupScreen::Step::create:
      return QStringLiteral("create");
    case PinSetupScreen::Step::confirm:
      return QStringLiteral("confirm");
  }
  return {};
}

}  // namespace

PinSetupScreen::PinSetupScreen(ProviderContainer& container, AppRouter& router, PinFlow flow, QWidget* parent)
    : QWidget(parent),
      container_(container),
      router_(router),
      flow_(flow),
      step_(flow == PinFlow::change || flow == PinFlow::turnOff ? Step::current : Step::create),
      // When a wait ends the subtitle simply returns.
      countdown_([this] { return status(); }, [this] { redraw(); }, {}) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  pad_ = new PinPad;
  QWidget* footer = nullptr;
  TlButton* back = nullptr;
  if (flow_ == PinFlow::required) {
    auto* note = new TlText(texts.pinSetupPolicyNote(), TalvioTypography::small(), ColorRole::inkMuted);
    note->setAlignment(Qt::AlignHCenter);
    note->setKey(QStringLiteral("pinSetup.policyNote"));
    footer = note;
  } else {
    back = new TlButton;
    back->setIcon(tlIcon("arrow-left"));
    back->setLabel(std::nullopt);
    back->setTooltip(texts.pinSetupBack());
    back->setVariant(TlButtonVariant::plain);
    back->setSize(TlButtonSize::medium);
    back->setKey(QStringLiteral("pinSetup.back"));
  }
  scaffold_ = new PinScaffold(pad_, footer, back, this);
  scaffold_->setObjectName(QStringLiteral("pinSetup.") + pinFlowName(flow_));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scaffold_);

  // A change of the lock status can start or end a wait, so the countdown is brought up to date
  // before redraw reads it.
  lifetime_ += container_.listen(appLockControllerProvider, [this](const AppLockStatus&) {
    countdown_.sync();
    redraw();
  });
  countdown_.sync();
  redraw();
}

PinSetupScreen::~PinSetupScreen() = default;

std::shared_ptr<AppLockController> PinSetupScreen::controller() const { return appLockControllerOf(container_); }

AppLockStatus PinSetupScreen::status() const { return container_.read(appLockControllerProvider); }

std::optional<std::chrono::microseconds> PinSetupScreen::waitLeft() const {
  // Only the current PIN is subject to the wait.
  return step_ == Step::current ? countdown_.waitLeft() : std::nullopt;
}

// Derives the texts, pad and back button from the current state. Code that changes step_, digits_,
// busy_ or message_ has to call it afterwards for the change to show.
void PinSetupScreen::redraw() {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  QString title;
  QString subtitle;
  switch (step_) {
    case Step::current:
      title = texts.pinSetupCurrentTitle();
      subtitle = flow_ == PinFlow::turnOff ? texts.pinSetupCurrentSubtitleTurnOff() : texts.pinSetupCurrentSubtitle();
      break;
    case Step::create:
      title = texts.pinSetupCreateTitle();
      subtitle = texts.pinSetupCreateSubtitle();
      break;
    case Step::confirm:
      title = texts.pinSetupConfirmTitle();
      subtitle = texts.pinSetupConfirmSubtitle();
      break;
  }
  const auto left = waitLeft();
  // A running wait takes the place of the stored message, which shows again once the wait is over.
  const std::optional<QString> shown = left ? std::optional<QString>(pinWaitText(texts, *left)) : message_;
  scaffold_->setTexts(title, subtitle, shown, true);

  PinPad::Params pad;
  pad.entered = digits_.size();
  pad.onDigit = [this](const QString& digit) { onDigit(digit); };
  pad.onDelete = [this] { onDelete(); };
  pad.enabled = !busy_ && !left;
  // The dots are red only while nothing is typed: after a wrong PIN the first new digit ends the
  // red, though the message stays.
  pad.error = !left && message_.has_value() && digits_.isEmpty();
  pad_->setParams(std::move(pad));
  pad_->setObjectName(QStringLiteral("pinSetup.pad.") + stepName(step_));
  if (TlButton* back = scaffold_->back()) {
    // An empty function while busy, so the user cannot leave during a check or save.
    back->setOnPressed(busy_ ? std::function<void()>() : [this] { leave(); });
  }
}

// The guards are repeated here because the pad's enabled state is only as recent as the last
// redraw.
void PinSetupScreen::onDigit(const QString& digit) {
  if (busy_ || digits_.isFull() || digit.size() != 1) return;
  if (waitLeft()) return;
  digits_.append(digit.front());
  redraw();
  // Comes after the redraw, so the pad has been given all four digits before the step changes or
  // the check starts.
  if (digits_.isFull()) complete();
}

void PinSetupScreen::onDelete() {
  if (busy_ || digits_.isEmpty()) return;
  digits_.removeLast();
  redraw();
}

// Callers that end a busy phase must reset busy_ first, because the redraw here reads it to enable
// the pad.
void PinSetupScreen::goTo(Step step, std::optional<QString> message) {
  step_ = step;
  digits_.clear();
  message_ = std::move(message);
  countdown_.sync();
  redraw();
}

void PinSetupScreen::complete() {
  switch (step_) {
    case Step::current:
      spawn(checkCurrent());
      return;
    case Step::create:
      // Moves the first entry out of digits_, leaving that buffer empty for the repeat.
      first_.takeFrom(digits_);
      goTo(Step::confirm);
      return;
    case Step::confirm:
      spawn(save());
      return;
  }
}

// Checks the typed PIN, then either turns the lock off or goes on to a new PIN. Each co_await may
// outlast the screen, so the guard is tested before any member is touched again.
QCoro::Task<> PinSetupScreen::checkCurrent() {
  const LifetimeGuard alive = lifetime_.guard();
  auto lock = controller();
  busy_ = true;
  redraw();
  auto checking = checkPinFailingClosed(lock, digits_);
  const PinCheck result = co_await std::move(checking);
  if (!alive) co_return;
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const auto* accepted = std::get_if<PinAccepted>(&result);
  if (!accepted) {
    busy_ = false;
    // A refused PIN stays on the same step with an empty buffer and a message made from the
    // result.
    goTo(Step::current, pinCheckMessage(texts, result));
    co_return;
  }
  if (flow_ == PinFlow::turnOff) {
    bool off = false;
    try {
      // An exception leaves off as false and so ends in the same message as a refusal.
      auto turning = lock->turnOff();
      off = co_await std::move(turning);
    } catch (...) {
    }
    if (!alive) co_return;
    if (off) {
      leave();
      co_return;
    }
    busy_ = false;
    goTo(Step::current, texts.appLockChangeFailed());
    co_return;
  }
  // Kept for setPin in save(). It survives a mismatch or a failed save, so the user chooses a new
  // PIN again without retyping the current one.
  grant_ = accepted->grant;
  busy_ = false;
  goTo(Step::create);
}

// Compares both entries and stores the PIN. A mismatch or a failure goes back to the create step,
// so the PIN is always typed twice again.
QCoro::Task<> PinSetupScreen::save() {
  const LifetimeGuard alive = lifetime_.guard();
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  if (!digits_.sameAs(first_)) {
    // The first entry is dropped, as the next create step fills it anew.
    first_.clear();
    goTo(Step::create, texts.pinSetupMismatch());
    co_return;
  }
  auto lock = controller();
  busy_ = true;
  redraw();
  bool saved = false;
  QString pin = digits_.toPin();
  // Without a controller saved stays false, and the screen reports a failed save.
  if (lock) {
    try {
      auto setting = lock->setPin(pin, grant_);
      saved = co_await std::move(setting);
    } catch (...) {
      saved = false;
    }
  }
  // Done before the alive test, so the local text is handled even when the screen is gone.
  wipePin(pin);
  if (!alive) co_return;
  first_.clear();
  // On success busy_ stays true, so the pad accepts nothing more while the screen is on its way
  // out.
  if (saved) {
    grant_.reset();
    digits_.clear();
    // The required flow stays until the gate, now open, moves on.
    if (flow_ != PinFlow::required) leave();
    co_return;
  }
  busy_ = false;
  goTo(Step::create, texts.pinSetupSaveFailed());
}

// Goes back to the previous page, or to the app lock settings when there is nothing to pop.
void PinSetupScreen::leave() {
  if (router_.canPop()) {
    router_.pop();
  } else {
    router_.go(AppRoutes::settingsAppLock);
  }
}

}  // namespace talvio
