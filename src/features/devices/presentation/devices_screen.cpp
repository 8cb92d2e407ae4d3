/*
 * Shows the user's devices with a sign-out button on each other device and one button for all of
 * them. Provider values, fetch failures and user actions change `devices_` and `state_`, and
 * render() derives the visible widgets from those, so each change of state is followed by a
 * render. Rows are reused between renders where their content is unchanged. The actions are
 * coroutines that mark themselves in `state_`, wait for the repository and touch the screen again
 * only if its lifetime guard still holds.
 */
#include "features/devices/presentation/devices_screen.h"

#include "core/theme/talvio_icons.h"
#include "core/config/desktop_build.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/domain/width_class.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/router/screen_registry.h"
#include "core/theme/talvio_typography.h"
#include "core/utils/clock.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_device_row.h"
#include "core/widgets/tl_dialogs.h"
#include "core/widgets/tl_spinner.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/devices/application/device_providers.h"
#include "features/policy/application/policy_providers.h"
#include "core/widgets/settings_page.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

#include <algorithm>

namespace talvio {

namespace {

constexpr int kDevicesScreenRowGap = 12;
constexpr int spinnerSpace = 24;

// Desktop leaves the switch and shares the final return with values outside the enum.
QString iconOf(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::phone:
      return tlIcon("device-mobile");
    case DeviceKind::tablet:
      return tlIcon("device-tablet");
    case DeviceKind::desktop:
      break;
  }
  return tlIcon("device-desktop");
}

// Registers the screen's builder during static initialization. Going back pops when there is
// something to pop and otherwise goes to the settings route. The callback keeps a pointer to the
// router, which must outlive the screen.
const ScreenRegistration devicesScreenRegistration{"settingsDevices", [](const ScreenRequest& request) -> QWidget* {
                                                     AppRouter* router = &request.router;
                                                     return new DevicesScreen(request.container, [router] {
                                                       if (router->canPop()) {
                                                         router->pop();
                                                       } else {
                                                         router->go(AppRoutes::settings);
                                                       }
                                                     });
                                                   }};

}  // namespace

// Creates all widgets before subscribing, because the listeners call render() and
// setDescription(), which use them.
DevicesScreen::DevicesScreen(ProviderContainer& container, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), container_(container), repository_(container.read(deviceRepositoryProvider)) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);

  area_ = new QWidget;
  areaLayout_ = new QVBoxLayout(area_);
  areaLayout_->setContentsMargins(0, 0, 0, 0);

  // The loading, error and list widgets share one layout, and render() shows exactly one of them
  // at a time.
  loading_ = new QWidget(area_);
  loading_->setObjectName(QStringLiteral("devices.loading"));
  auto* loadingLayout = new QVBoxLayout(loading_);
  loadingLayout->setContentsMargins(spinnerSpace, spinnerSpace, spinnerSpace, spinnerSpace);
  loadingLayout->addWidget(new TlSpinner(24), 0, Qt::AlignCenter);
  areaLayout_->addWidget(loading_);

  loadError_ = new QWidget(area_);
  auto* errorLayout = new QVBoxLayout(loadError_);
  errorLayout->setContentsMargins(0, 0, 0, 0);
  errorLayout->setSpacing(kDevicesScreenRowGap);
  loadErrorText_ = new TlText(texts.authUnknownError(), TalvioTypography::body(), ColorRole::danger);
  loadErrorText_->setObjectName(QStringLiteral("devices.loadError"));
  loadErrorText_->setLiveRegion(true);
  errorLayout->addWidget(loadErrorText_);
  retryButton_ = new TlButton(
      texts.devicesRetry(), [this] { spawn(retry()); }, TlButtonVariant::secondary, TlButtonSize::adaptive);
  retryButton_->setKey(QStringLiteral("devices.retry"));
  errorLayout->addWidget(retryButton_, 0, Qt::AlignLeft);
  areaLayout_->addWidget(loadError_);

  list_ = new QWidget(area_);
  list_->setObjectName(QStringLiteral("devices.list"));
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(kDevicesScreenRowGap);
  areaLayout_->addWidget(list_);

  // The page shows its footer always: the content inside comes and goes.
  footer_ = new QWidget;
  auto* holder = new QVBoxLayout(footer_);
  holder->setContentsMargins(0, 0, 0, 0);
  footerContent_ = new QWidget(footer_);
  holder->addWidget(footerContent_);
  auto* footerLayout = new QVBoxLayout(footerContent_);
  footerLayout->setContentsMargins(0, 0, 0, 0);
  footerLayout->setSpacing(8);
  signOutAll_ = new TlButton(
      texts.devicesSignOutAll(), [this] { spawn(signOutAllOthers()); }, TlButtonVariant::secondary,
      TlButtonSize::large);
  signOutAll_->setKey(QStringLiteral("devices.signOutAll"));
  hint_ = new TlText(texts.devicesSignOutHint(), TalvioTypography::small(), ColorRole::inkMuted);
  footerError_ = new TlText(QString(), TalvioTypography::small(), ColorRole::danger);
  footerError_->setObjectName(QStringLiteral("devices.signOutAllError"));
  footerError_->setLiveRegion(true);
  // Only the error is placed here. The button and the hint have no layout until layOutFooter()
  // puts them above it.
  footerLayout->addWidget(footerError_);

  SettingsPage::Params params;
  params.title = texts.devicesTitle();
  params.description = texts.devicesIntroNoLimit();
  page_ = new SettingsPage(std::move(params), {area_}, footer_, this);
  page_->setObjectName(QStringLiteral("settings.page.devices"));
  if (onBack) page_->setOnBack(std::move(onBack));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(page_);

  widthClass_ = new WidthClassWatcher(this);
  connect(widthClass_, &WidthClassWatcher::changed, this, [this] { layOutFooter(); });
  // Gives the footer its first arrangement; the watcher's signal handles later changes of width.
  layOutFooter();

  // The list's stream carries no failures, so they need this separate subscription.
  lifetime_ += repository_->watchFetchFailures().listen([this](const AppFailure& failure) { onLoadFailure(failure); });
  lifetime_ += container_.listen(
      myDevicesProvider, [this](const AsyncValue<QList<Device>>& devices) { onDevices(devices); }, true);
  lifetime_ += container_.listen(
      securityPolicyProvider,
      [this](const AsyncValue<SecurityPolicy>& policy) {
        // Without a policy value, the description falls back to the text that names no limit.
        const SecurityPolicy* value = policy.valueOrNull();
        setDescription(value ? std::optional<SecurityPolicy>(*value) : std::nullopt);
      },
      true);
  // Renders again at intervals so that relative times such as "Active 5 minutes ago" move on
  // without a new list.
  lifetime_.every(tickInterval, [this] { render(); });
  render();
}

DevicesScreen::~DevicesScreen() = default;

void DevicesScreen::setDescription(const std::optional<SecurityPolicy>& policy) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  page_->setDescription(policy ? texts.devicesIntro(policy->maxDevicesPerPerson) : texts.devicesIntroNoLimit());
}

// A value replaces the list and ends any load error or retry. An update without one leaves the
// last list in place, so rows already shown do not vanish when a later fetch fails.
void DevicesScreen::onDevices(const AsyncValue<QList<Device>>& devices) {
  if (const QList<Device>* list = devices.valueOrNull()) {
    devices_ = *list;
    state_.loadError.reset();
    state_.retrying = false;
  }
  devicesFailed_ = devices.hasError();
  render();
}

// Once a list has been shown, failures of later fetches are ignored here and the old rows stay.
void DevicesScreen::onLoadFailure(const AppFailure& failure) {
  // A revoked session says nothing here: the gate takes over.
  if (devices_ || failure.is<AppFailureSessionRevoked>()) return;
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  state_.loadError = failure.is<AppFailureNetwork>() ? texts.authNetworkError() : texts.authUnknownError();
  state_.retrying = false;
  render();
}

void DevicesScreen::render() {
  // A running retry suppresses the failure, which brings the spinner back in place of the error
  // text. `devicesFailed_` covers an error from the provider that left no text in
  // `state_.loadError`; the general text is used then.
  const bool failed = !devices_ && !state_.retrying && (state_.loadError || devicesFailed_);
  loading_->setVisible(!devices_ && !failed);
  loadError_->setVisible(failed);
  if (failed)
    loadErrorText_->setText(state_.loadError.value_or(AppLocalizations::ofOrEnglish(this).authUnknownError()));
  list_->setVisible(devices_.has_value());
  const QList<Device> devices = devices_.value_or(QList<Device>{});
  renderRows(devices);
  renderFooter(devices);
}

// Matches rows to devices by id. Each device either takes its old row out of `rows_` or gets a new
// one, and `kept` collects them. What remains in `rows_` at the end belongs to devices no longer
// listed or to rows that were replaced, and is deleted.
void DevicesScreen::renderRows(const QList<Device>& devices) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const QDateTime now = Clock::current().now();
  std::map<QString, Row> kept;
  int index = 0;
  for (const Device& device : devices) {
    const QString detail = deviceDetail(device, now, texts);
    // The error belongs to one row only. It can still be empty there, because deviceActionMessage
    // gives no text for some failures.
    const std::optional<QString> error = state_.errorDevice == device.id ? state_.errorText : std::optional<QString>();
    auto found = rows_.find(device.id);
    Row row;
    // A row is reused only if the device and its detail text are both equal. When "5 minutes ago"
    // becomes "6 minutes ago" the row is built anew, while a changed error is applied to the
    // existing widget further down.
    if (found != rows_.end() && found->second.widget && found->second.device == device &&
        found->second.detail == detail) {
      row = std::move(found->second);
      // Taking the entry out protects the reused widget from the deletion after the loop.
      rows_.erase(found);
    } else {
      std::vector<QWidget*> actions;
      TlButton* signOut = nullptr;
      // The current device gets no button, which leaves `signOut` null for the checks below.
      if (!device.isCurrent) {
        signOut = new TlButton(texts.devicesSignOut(), {}, TlButtonVariant::dangerGhost, TlButtonSize::adaptive);
        signOut->setKey(QStringLiteral("devices.signOut.") + device.id);
        actions.push_back(signOut);
      }
      TlDeviceRow::Params params;
      params.icon = iconOf(device.kind);
      params.title = device.name;
      params.detail = detail;
      if (device.isCurrent) params.status = TlDeviceStatus::thisDevice;
      params.error = error;
      auto* widget = new TlDeviceRow(std::move(params), std::move(actions));
      widget->setObjectName(QStringLiteral("devices.row.") + device.id);
      row = Row{widget, signOut, device, detail, error};
    }
    if (row.error != error) {
      row.widget->setError(error);
      row.error = error;
    }
    // Set on each render, for reused rows too, because the handler depends on whether an action is
    // running. During one, every row's handler is empty, and only the row being signed out is
    // marked busy.
    if (row.signOut) {
      const QString id = device.id;
      const bool mine = state_.pending && state_.pending->deviceId == id;
      row.signOut->setBusy(mine);
      row.signOut->setOnPressed(actionRunning() ? std::function<void()>()
                                                : std::function<void()>([this, id] { spawn(signOutDevice(id)); }));
    }
    // A new widget has index -1 and is always inserted. Example: the layout A, B, C and the new
    // list B, C. B moves to 0, giving B, A, C; C moves to 1, giving B, C, A; A is then deleted.
    // Outdated rows are thus pushed behind the current ones.
    if (listLayout_->indexOf(row.widget) != index) {
      listLayout_->removeWidget(row.widget);
      listLayout_->insertWidget(index, row.widget);
    }
    ++index;
    kept.emplace(device.id, std::move(row));
  }
  for (auto& [id, row] : rows_) delete row.widget.data();
  rows_ = std::move(kept);
}

// With no other device the whole content is hidden, including the hint and any error.
void DevicesScreen::renderFooter(const QList<Device>& devices) {
  const bool others =
      std::any_of(devices.begin(), devices.end(), [](const Device& device) { return !device.isCurrent; });
  footerContent_->setVisible(others);
  signOutAll_->setBusy(state_.signingOutAll);
  // The handler is withdrawn while a single device is being signed out.
  signOutAll_->setOnPressed(state_.pending ? std::function<void()>()
                                           : std::function<void()>([this] { spawn(signOutAllOthers()); }));
  // An error text without a device comes from signing out all others; one with a device is shown
  // in that device's row instead.
  const bool footerError = state_.errorText && !state_.errorDevice;
  footerError_->setVisible(footerError);
  if (footerError) footerError_->setText(*state_.errorText);
}

// Moves the same button and hint into a new container each time: side by side with wrapping for
// two panes, stacked with a full-width button otherwise.
void DevicesScreen::layOutFooter() {
  const bool twoPane = widthClass_->isTwoPane();
  auto* layout = static_cast<QVBoxLayout*>(footerContent_->layout());
  // Take the button and the hint out of the old arrangement before it goes.
  signOutAll_->setParent(footerContent_);
  hint_->setParent(footerContent_);
  delete footerActions_;
  signOutAll_->setSize(twoPane ? TlButtonSize::desktop : TlButtonSize::large);
  signOutAll_->setFullWidth(!twoPane);
  hint_->setAlignment(twoPane ? Qt::AlignLeft : Qt::AlignHCenter);
  footerError_->setAlignment(twoPane ? Qt::AlignLeft : Qt::AlignHCenter);
  if (twoPane) {
    footerActions_ = new TlWrap({signOutAll_, hint_}, 12, 8, Qt::AlignVCenter);
  } else {
    footerActions_ = new QWidget;
    auto* stacked = new QVBoxLayout(footerActions_);
    stacked->setContentsMargins(0, 0, 0, 0);
    stacked->setSpacing(8);
    stacked->addWidget(signOutAll_);
    stacked->addWidget(hint_);
  }
  // Position 0 keeps the actions above the error text, which stays in the layout throughout.
  layout->insertWidget(0, footerActions_);
  // setParent() hides a widget, so both have to be shown again explicitly.
  signOutAll_->show();
  hint_->show();
}

// `deviceId` is taken by value because the coroutine still needs it after the wait.
QCoro::Task<> DevicesScreen::signOutDevice(QString deviceId) {
  if (actionRunning()) co_return;
  const LifetimeGuard alive = lifetime_.guard();
  state_.pending = DevicesScreenState::PendingAction{deviceId, DeviceAction::signOut};
  // Clears the previous error of either kind, so a message from an earlier action does not stay
  // beside the new one.
  state_.errorText.reset();
  state_.errorDevice.reset();
  render();
  // The coroutine keeps its own copy of the handle, so the call does not depend on the member
  // while it waits.
  auto repository = repository_;
  auto request = repository->signOutDevice(deviceId);
  const Result<void> result = co_await std::move(request);
  // The screen may have been destroyed during the wait; no member may be touched before this
  // check.
  if (!alive) co_return;
  // On success the row stays, with its button usable again, until a list without the device
  // arrives.
  state_.pending.reset();
  if (const Err* failed = result.err()) {
    state_.errorText = deviceActionMessage(failed->failure, DeviceAction::signOut, AppLocalizations::ofOrEnglish(this));
    state_.errorDevice = deviceId;
  }
  render();
}

// The names for the confirmation are collected before it opens, so a list that arrives meanwhile
// does not change its text. The request itself names no devices: the backend decides which ones
// are signed out.
QCoro::Task<> DevicesScreen::signOutAllOthers() {
  if (actionRunning()) co_return;
  const LifetimeGuard alive = lifetime_.guard();
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  QStringList names;
  for (const Device& device : devices_.value_or(QList<Device>{})) {
    if (!device.isCurrent) names << device.name;
  }
  auto ask = showTlConfirmDialog(this, texts.devicesSignOutAllTitle(), signOutAllBody(names, {}, isDesktopBuild, texts),
                                 texts.devicesSignOutAllConfirm(), std::nullopt, true);
  const bool confirmed = co_await std::move(ask);
  // Checks for a running action again, since one may have started while the dialog was open. The
  // busy state is set only after this point, so cancelling needs no cleanup.
  if (!confirmed || !alive || actionRunning()) co_return;
  state_.signingOutAll = true;
  state_.errorText.reset();
  state_.errorDevice.reset();
  render();
  auto repository = repository_;
  auto request = repository->signOutAllOtherDevices();
  const Result<void> result = co_await std::move(request);
  if (!alive) co_return;
  state_.signingOutAll = false;
  if (const Err* failed = result.err()) {
    // `errorDevice` stays empty, which sends the message to the footer.
    state_.errorText = deviceActionMessage(failed->failure, DeviceAction::signOut, texts);
  }
  render();
}

// On success `retrying` stays true on purpose: onDevices() clears it when the list arrives, so the
// old error does not flash up in between. After a failure, onLoadFailure() sets the new text.
QCoro::Task<> DevicesScreen::retry() {
  if (state_.retrying) co_return;
  const LifetimeGuard alive = lifetime_.guard();
  state_.retrying = true;
  render();
  auto repository = repository_;
  auto fetch = repository->refreshDevices();
  const Result<void> result = co_await std::move(fetch);
  if (!alive) co_return;
  if (const Err* failed = result.err()) {
    onLoadFailure(failed->failure);
  } else if (!devices_) {
    // The list arrives through the provider; until then the spinner shows.
    render();
  }
}

}  // namespace talvio
