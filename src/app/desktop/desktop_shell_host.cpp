/*
 * Keeps the program running behind a tray icon and decides what closing the window does. The
 * constructor subscribes to close requests; the tray and the badge follow after the first frame,
 * with their subscriptions held in lifetime_ too. Closing ends in hiding or in quit(), and the
 * tray's quit action takes the same way, so an ongoing call is ended first in both cases. Events
 * start coroutines that may outlive the host, which is why handlers take a guard or local copies
 * before they wait.
 */
#include "app/desktop/desktop_shell_host.h"

#include "app/desktop/close_notice.h"
#include "app/desktop/desktop_platform.h"
#include "app/desktop/desktop_preferences.h"
#include "app/desktop/launch_at_login.h"
#include "app/desktop/tray_menu_state.h"
#include "app/shell/shell_hooks.h"
#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/utils/first_frame.h"
#include "core/utils/wait_at_most.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>

namespace talvio {

namespace {

// An empty result means "not a mute action" and sends handleAction() on to its own switch. The
// cases are listed without a default so that a compiler can warn when an action is added; the last
// return covers values outside the list.
std::optional<TrayMuteChoice> muteChoiceOf(TrayAction action) {
  switch (action) {
    case TrayAction::muteOneHour:
      return TrayMuteChoice::oneHour;
    case TrayAction::muteEightHours:
      return TrayMuteChoice::eightHours;
    case TrayAction::muteTwoDays:
      return TrayMuteChoice::twoDays;
    case TrayAction::muteForever:
      return TrayMuteChoice::forever;
    case TrayAction::open:
    case TrayAction::unmute:
    case TrayAction::toggleLaunchAtLogin:
    case TrayAction::quit:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

DesktopShellHost::DesktopShellHost(QWidget* child, ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("desktop.shellHost"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);

  platform_ = container_.read(desktopShellPlatformProvider);
  window_ = container_.read(windowControllerProvider);
  // Without a platform, Qt's own rule of quitting with the last window stays in force and nothing
  // is subscribed.
  if (!platform_) return;

  // The window stays alive behind the tray; quitting is the shell's decision.
  QApplication::setQuitOnLastWindowClosed(false);
  lifetime_ += window_->closeRequests().listen([this](const Signal&) { spawn(handleClose()); });
}

void DesktopShellHost::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A show event also comes when the window returns from the tray, so the flag limits the start to
  // the first one.
  if (!platform_ || trayStarting_) return;
  trayStarting_ = true;
  // The tray and the badge ask the desktop over D-Bus and draw the logo,
  // milliseconds that the first frame need not wait for.
  afterFirstFrame(this, [host = QPointer(this)] {
    if (host) host->startTray();
  });
}

// tray_ and badge_ are set first because the callbacks below use them. The menu state is
// subscribed last: showTray() puts up the icon, and by then its actions have a listener.
void DesktopShellHost::startTray() {
  tray_ = container_.read(systemTrayProvider);
  badge_ = container_.read(appBadgeProvider);
  lifetime_ += tray_->actions().listen([this](const TrayAction& action) { spawn(handleAction(action)); });
  lifetime_ += tray_->menuOpened().listen(
      [this](const Signal&) { spawn(container_.read(launchAtLoginSettingProvider.notifier())->refresh()); });
  lifetime_ += tray_->iconActivations().listen([this](const Signal&) { spawn(window_->showAndFocus()); });
  lifetime_ += container_.listen(
      shellUnreadTotalProvider, [this](const int& count) { spawn(badge_->setCount(count)); }, true);
  lifetime_ += container_.listen(
      trayMenuStateProvider, [this](const TrayMenuState& state) { showTray(state); }, true);
}

DesktopShellHost::~DesktopShellHost() {
  // Ending the lifetime first keeps callbacks from reaching a host that is being destroyed. tray_
  // is still null if the first frame never came.
  lifetime_.end();
  if (tray_) spawn(tray_->remove());
}

void DesktopShellHost::showTray(const TrayMenuState& state) {
  TrayMenu menu = buildTrayMenu(AppLocalizations::ofOrEnglish(this), state);
  // Different states can give the same menu, and the tray is then left alone. lastMenu_ starts
  // empty and equals no menu, so the first one is shown.
  if (lastMenu_ == menu) return;
  lastMenu_ = menu;
  spawn(tray_->show(std::move(menu)));
}

QCoro::Task<> DesktopShellHost::quit() {
  // The host may be destroyed while the call is ending. After that wait only this copy is used, no
  // member, so quitting still completes.
  auto window = window_;
  auto& hooks = shellHooks();
  if (hooks.endCall && container_.read(shellCallsAvailableProvider)) {
    // A call that does not end in time is left to the process exit.
    try {
      // The wait gives false once 2000 ms have passed. A timeout and an exception are both logged,
      // and neither stops the quit below.
      auto ending = waitAtMost(hooks.endCall(container_), endCallLimit);
      const bool ended = co_await std::move(ending);
      if (!ended) {
        developerLog(QStringLiteral("talvio.desktop"), LogLevel::warning,
                     QStringLiteral("the call did not end in time; quitting anyway"));
      }
    } catch (...) {
      developerLog(QStringLiteral("talvio.desktop"), LogLevel::warning,
                   QStringLiteral("could not end the call: ") + errorTypeName(std::current_exception()));
    }
  }
  co_await window->quit();
}

QCoro::Task<> DesktopShellHost::handleAction(TrayAction action) {
  const LifetimeGuard alive = lifetime_.guard();
  auto window = window_;
  if (const auto choice = muteChoiceOf(action)) {
    // apply is a copy of the hook, so the function lives until its coroutine is done.
    if (auto apply = shellHooks().applyMute) co_await apply(container_, choice);
    co_return;
  }
  switch (action) {
    case TrayAction::open:
      co_await window->showAndFocus();
      break;
    case TrayAction::unmute:
      // An empty choice ends the mute.
      if (auto apply = shellHooks().applyMute) co_await apply(container_, std::nullopt);
      break;
    case TrayAction::toggleLaunchAtLogin: {
      auto setting = container_.read(launchAtLoginSettingProvider.notifier());
      co_await setting->toggle();
      break;
    }
    case TrayAction::quit:
      if (alive) co_await quit();
      break;
    // Handled above, by muteChoiceOf.
    case TrayAction::muteOneHour:
    case TrayAction::muteEightHours:
    case TrayAction::muteTwoDays:
    case TrayAction::muteForever:
      break;
  }
}

QCoro::Task<> DesktopShellHost::handleClose() {
  // A close request that arrives while an earlier one is being handled, for instance with the
  // notice open, is ignored.
  if (!platform_ || closeBusy_) co_return;
  closeBusy_ = true;
  const LifetimeGuard alive = lifetime_.guard();
  auto window = window_;
  // Clears closeBusy_ on each way out, exceptions included. The coroutine can outlive the host, so
  // the flag is touched only while the guard holds.
  struct Release {
    LifetimeGuard alive;
    DesktopShellHost* host;
    ~Release() {
      if (alive) host->closeBusy_ = false;
    }
  } release{alive, this};

  // Hiding without a tray icon would leave the program out of reach.
  if (!tray_ || !tray_->isShown()) {
    // tray_ is null until startTray() has run, so closing before that quits as well.
    co_await quit();
    co_return;
  }
  auto preferences = container_.read(desktopPreferencesProvider);
  if (co_await preferences->closeNoticeDismissed()) {
    co_await window->hide();
    co_return;
  }
  // The host may have gone or been hidden during the wait. A hidden window cannot carry the
  // notice, so it goes to the tray without asking.
  if (!alive || !isVisible()) {
    if (alive) co_await window->hide();
    co_return;
  }
  const std::optional<CloseNoticeResult> result = co_await showDesktopCloseNotice(this, *platform_);
  // Without a result the window stays as it is, neither hidden nor quit.
  if (!result || !alive) co_return;
  // Stored before the choice is carried out, because quitting may end the process. It is stored
  // for either choice: after "quit" with the box ticked, the next run's close finds the notice
  // dismissed and hides the window.
  if (result->dontShowAgain) co_await preferences->dismissCloseNotice();
  if (!alive) co_return;
  if (result->choice == CloseNoticeChoice::quit) {
    co_await quit();
  } else {
    co_await window->hide();
  }
}

}  // namespace talvio
