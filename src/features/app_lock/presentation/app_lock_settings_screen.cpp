/*
 * Builds the app lock settings from the lock's status, the policy and the biometric kind, and
 * saves the choices made there. A change of any of the three runs rebuild(), which replaces the
 * whole content. Turning the lock on or off and changing the PIN open other routes, while the
 * delay and biometrics are saved here through the controller. During a save busy_ is set, and the
 * rebuilt controls come without callbacks.
 */
#include "features/app_lock/presentation/app_lock_settings_screen.h"

#include "core/theme/talvio_icons.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/router/screen_registry.h"
#include "core/theme/talvio_typography.h"
#include "core/widgets/tl_list_row.h"
#include "core/widgets/tl_list_section.h"
#include "core/widgets/tl_select_row.h"
#include "core/widgets/tl_switch_row.h"
#include "core/widgets/tl_text.h"
#include "features/app_lock/application/app_lock_providers.h"
#include "features/app_lock/presentation/app_lock_access.h"
#include "core/widgets/settings_page.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace talvio {

namespace {

const ScreenRegistration appLockSettings{"settingsAppLock", [](const ScreenRequest& r) -> QWidget* {
                                           return new AppLockSettingsScreen(r.container, r.router);
                                         }};

using std::chrono::microseconds;

// Delays travel through the select row as a count of microseconds; durationOf() must read the same
// unit back.
QVariant durationValue(microseconds delay) { return QVariant::fromValue<qlonglong>(delay.count()); }
microseconds durationOf(const QVariant& value) { return microseconds(value.toLongLong()); }

// Wraps a widget with 4 px at the start and the end.
QWidget* inset(QWidget* widget) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(4, 0, 4, 0);
  layout->addWidget(widget);
  return box;
}

}  // namespace

QString autoLockLabel(const AppLocalizations& texts, microseconds delay) {
  using namespace std::chrono;
  if (delay.count() <= 0) return texts.appLockAutoLockImmediately();
  // Each test relies on the ones before it: 30 s stops here, 90 minutes becomes 1 hour at the next
  // line, and 90 s falls through to 1 minute.
  if (delay < minutes(1)) return texts.autoLockAfterSeconds(int(duration_cast<seconds>(delay).count()));
  if (delay >= hours(1)) return texts.autoLockAfterHours(int(duration_cast<hours>(delay).count()));
  return texts.autoLockAfterMinutes(int(duration_cast<minutes>(delay).count()));
}

AppLockSettingsScreen::AppLockSettingsScreen(ProviderContainer& container, AppRouter& router, QWidget* parent)
    : QWidget(parent), container_(container), router_(router) {
  // Stays for the life of the screen, while rebuild() swaps content_ inside it. The page around it
  // is built once.
  holder_ = new QWidget;
  auto* holderLayout = new QVBoxLayout(holder_);
  holderLayout->setContentsMargins(0, 0, 0, 0);
  SettingsPage::Params params;
  params.title = AppLocalizations::ofOrEnglish(this).appLockTitle();
  params.pagePadding = 16;
  params.surfaceOnNarrow = false;
  auto* page = new SettingsPage(params, {holder_}, nullptr, this);
  page->setObjectName(QStringLiteral("settings.page.appLock"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page);

  lifetime_ += container_.listen(appLockControllerProvider, [this](const AppLockStatus&) { rebuild(); });
  lifetime_ += listenToPolicy(container_, [this] { rebuild(); });
  lifetime_ += listenToBiometricKind(container_, [this] { rebuild(); });
  // The listeners report later changes; this call draws the first state.
  rebuild();
}

AppLockSettingsScreen::~AppLockSettingsScreen() = default;

// The result of the route is dropped. A changed lock status comes back through the provider
// listener.
void AppLockSettingsScreen::open(const QString& location) { (void)router_.push(location); }

void AppLockSettingsScreen::rebuild() {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const AppLockStatus status = container_.read(appLockControllerProvider);
  const std::optional<SecurityPolicy> policy = currentPolicyOf(container_);
  const std::optional<BiometricKind> kind = biometricKindOf(container_);
  const AppLockOn* on = status.on();
  const bool lockOn = on != nullptr;
  // While the policy is unknown, the lock does not count as required and biometrics do not count
  // as allowed.
  const bool required = policy && policy->appLockRequired;
  const bool biometricsAllowed = policy && policy->biometricsAllowed;
  const bool biometricsSetUp = kind && *kind != BiometricKind::none;
  // Shows what is in force, not the stored choice: a stored yes appears as off when the policy
  // forbids biometrics.
  const bool biometricsOn = lockOn && on->biometricsEnabled && biometricsAllowed;

  // Rebuilt rather than changed: the old controls may be running the tap that led here.
  if (content_) {
    // Deletion waits for the event loop. Hiding takes the old content out of the layout at once,
    // so old and new are not shown together.
    content_->hide();
    content_->deleteLater();
  }
  content_ = new QWidget(holder_);
  holder_->layout()->addWidget(content_);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(SettingsPage::itemGap);

  std::function<void(bool)> toggle;
  // An empty callback means the switch does nothing. A required lock can still be turned on, but
  // not off.
  if (!busy_ && !status.is<AppLockLoading>() && !(lockOn && required)) {
    // The tap itself changes no setting; the PIN flow it opens has to do that.
    toggle = [this](bool value) { open(value ? AppRoutes::settingsCreatePin : AppRoutes::settingsTurnOffAppLock); };
  }
  auto* lockSwitch = new TlSwitchRow(texts.appLockTitle(), texts.appLockToggleSubtitle(), lockOn, std::move(toggle),
                                     !(lockOn && required));
  lockSwitch->setKey(QStringLiteral("appLock.toggle"));
  std::vector<QWidget*> first{lockSwitch};
  if (lockOn) {
    std::function<void(bool)> change;
    // Biometrics that are on can be turned off even after the device has lost its last fingerprint
    // or face: the kind is then none, but biometricsOn still holds.
    if (!busy_ && biometricsAllowed && (biometricsSetUp || biometricsOn)) {
      change = [this](bool value) { spawn(saveBiometrics(value)); };
    }
    auto* biometrics = new TlSwitchRow(texts.appLockBiometricsTitle(), texts.appLockBiometricsSubtitle(), biometricsOn,
                                       std::move(change), true);
    biometrics->setKey(QStringLiteral("appLock.biometrics"));
    first.push_back(biometrics);
  }
  column->addWidget(new TlListSection(std::move(first)));

  // The message outlives rebuilds and stays until the next save starts.
  if (error_) {
    auto* error = new TlText(*error_, TalvioTypography::small(), ColorRole::danger);
    error->setKey(QStringLiteral("appLock.error"));
    error->setLiveRegion(true);
    column->addWidget(inset(error));
  }

  if (lockOn) {
    TlListRow::Params changeParams;
    changeParams.title = texts.appLockChangePin();
    changeParams.icon = tlIcon("password");
    changeParams.chevron = true;
    std::function<void()> changeTap;
    if (!busy_) changeTap = [this] { open(AppRoutes::settingsChangePin); };
    auto* changePin = new TlListRow(changeParams, std::move(changeTap));
    changePin->setKey(QStringLiteral("appLock.changePin"));
    std::vector<QWidget*> second{changePin};
    // The choices come from the policy, so there is no delay row while it is unknown.
    if (policy) {
      TlSelectRow::Params select;
      select.title = texts.appLockAutoLockTitle();
      // Takes the delay in force, so the row has a value even when the user never chose one.
      select.value = durationValue(SecurityPolicyAppLock::effectiveAutoLock(*policy, on->autoLock));
      for (const auto& option : policy->autoLockOptions) select.options.push_back(durationValue(option));
      select.labelFor = [&texts](const QVariant& value) { return autoLockLabel(texts, durationOf(value)); };
      if (!busy_) select.onChanged = [this](const QVariant& value) { spawn(saveAutoLock(durationOf(value))); };
      select.fieldKey = QStringLiteral("appLock.autoLock.select");
      select.optionKey = [](const QVariant& value) {
        // Keys use whole seconds: an option of 5 minutes is held as 300000000 and gets the key
        // ending in 300.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(durationOf(value)).count();
        return QStringLiteral("appLock.autoLock.") + QString::number(seconds);
      };
      auto* autoLock = new TlSelectRow(std::move(select));
      autoLock->setObjectName(QStringLiteral("appLock.autoLock"));
      second.push_back(autoLock);
    }
    column->addWidget(new TlListSection(std::move(second)));
  }

  if (lockOn && !biometricsAllowed) column->addWidget(new SettingsNote(texts.appLockBiometricsTurnedOff(), true));
  // Compares an optional, so an unknown kind is not equal to none and shows no note.
  if (lockOn && biometricsAllowed && kind == BiometricKind::none) {
    column->addWidget(new SettingsNote(texts.appLockBiometricsSetUpFirst(), true));
  }
  if (required) column->addWidget(new SettingsNote(texts.appLockRequiredNote(), true));
}

// Saves the delay and shows a message if that fails. A false answer, an exception and a missing
// controller are treated alike.
QCoro::Task<> AppLockSettingsScreen::saveAutoLock(microseconds delay) {
  if (busy_) co_return;
  // Taken before the await, because the screen can be destroyed while the save runs.
  const LifetimeGuard alive = lifetime_.guard();
  auto lock = appLockControllerOf(container_);
  busy_ = true;
  error_.reset();
  // Redraws with busy_ set, which takes the callbacks off the controls, and removes the old
  // message.
  rebuild();
  bool saved = false;
  if (lock) {
    try {
      auto saving = lock->setAutoLock(delay);
      saved = co_await std::move(saving);
    } catch (...) {
    }
  }
  // Must come before any member is touched; with the screen gone, `this` is no longer valid.
  if (!alive) co_return;
  busy_ = false;
  if (!saved) error_ = AppLocalizations::ofOrEnglish(this).appLockChangeFailed();
  rebuild();
}

// Follows the steps of saveAutoLock(), but the controller answers with a biometric result, which
// picks the message.
QCoro::Task<> AppLockSettingsScreen::saveBiometrics(bool enabled) {
  if (busy_) co_return;
  const LifetimeGuard alive = lifetime_.guard();
  auto lock = appLockControllerOf(container_);
  busy_ = true;
  error_.reset();
  rebuild();
  // Stays as it is when there is no controller or the call throws, so both end in the unavailable
  // message.
  BiometricResult result = BiometricResult::unavailable;
  if (lock) {
    try {
      auto saving = lock->setBiometrics(enabled, AppLocalizations::ofOrEnglish(this).pinBiometricTurnOnReason());
      result = co_await std::move(saving);
    } catch (...) {
    }
  }
  if (!alive) co_return;
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  busy_ = false;
  switch (result) {
    case BiometricResult::success:
    // Closing the prompt is the user's choice, not an error, so it leaves no message.
    case BiometricResult::cancelled:
      error_.reset();
      break;
    case BiometricResult::failed:
      error_ = texts.appLockBiometricsNotRecognised();
      break;
    case BiometricResult::lockedOut:
      error_ = texts.pinBiometricLockedOut();
      break;
    case BiometricResult::unavailable:
      error_ = texts.appLockBiometricsSetUpFirst();
      break;
  }
  // The switch is drawn from the provider's status again, so after a refusal it shows the stored
  // state, not the tapped one.
  rebuild();
}

}  // namespace talvio
