#include "app/desktop/desktop_notification_mute.h"

#include "app/desktop/desktop_preferences.h"
#include "app/shell/shell_hooks.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/router/app_gate_inputs.h"
#include "core/router/app_gate_state.h"
#include "core/utils/clock.h"
#include "features/chats/domain/chat.h"
#include "features/notifications/application/notification_providers.h"

#include <QTimer>

namespace talvio {

using namespace Qt::StringLiterals;

std::optional<NotificationMute> DesktopNotificationMute::build(Ref& ref) {
  const bool signedIn = ref.watch(sessionGateProvider.select([](const AppGate& gate) { return gate.isSignedIn(); }));
  const int generation = ++generation_;
  ref.onDispose([this] {
    ++generation_;
    timer_.reset();
  });
  if (signedIn) {
    // After the build: restoring sets the state, which the build itself may not.
    QTimer::singleShot(0, [this, generation, held = ref] {
      if (held.mounted() && generation == generation_) spawn(restore(generation));
    });
  } else {
    QTimer::singleShot(0, [this, generation, held = ref] {
      if (held.mounted() && generation == generation_)
        held.read(notificationPauseProvider.notifier())->set(std::nullopt);
    });
  }
  return std::nullopt;
}

QCoro::Task<> DesktopNotificationMute::restore(int generation) {
  const auto preferences = ref().read(desktopPreferencesProvider);
  auto reading = preferences->notificationsMutedUntil();
  const std::optional<QDateTime> stored = co_await std::move(reading);
  if (generation != generation_ || state() || !stored) co_return;
  if (*stored > Clock::current().now()) {
    const bool forever = *stored >= mutedForever();
    set(NotificationMute{*stored, forever ? std::optional(NotificationMuteChoice::forever) : std::nullopt});
  } else {
    auto removing = preferences->setNotificationsMutedUntil(std::nullopt);
    co_await std::move(removing);
  }
}

void DesktopNotificationMute::set(std::optional<NotificationMute> mute) {
  timer_.reset();
  setState(mute);
  ref().read(notificationPauseProvider.notifier())->set(mute ? std::optional(mute->until) : std::nullopt);
  if (!mute || mute->isForever()) return;
  const qint64 left = std::max<qint64>(0, Clock::current().now().msecsTo(mute->until));
  const int generation = generation_;
  timer_ = std::shared_ptr<TimerHandle>(
      Clock::current().startTimer(std::chrono::milliseconds(left), [this, generation, mute] {
        if (generation == generation_ && state() == mute) spawn(unmute());
      }));
}

QCoro::Task<> DesktopNotificationMute::mute(NotificationMuteChoice choice) {
  const auto seconds = muteSeconds(choice);
  const QDateTime until = seconds ? Clock::current().now().toUTC().addSecs(*seconds) : mutedForever();
  set(NotificationMute{until, choice});
  auto writing = ref().read(desktopPreferencesProvider)->setNotificationsMutedUntil(until);
  co_await std::move(writing);
}

QCoro::Task<> DesktopNotificationMute::unmute() {
  set(std::nullopt);
  auto writing = ref().read(desktopPreferencesProvider)->setNotificationsMutedUntil(std::nullopt);
  co_await std::move(writing);
}

const NotifierProvider<DesktopNotificationMute> desktopNotificationMuteProvider{u"desktopNotificationMuteProvider"_s};

// The tray's mute entries.
namespace {

std::optional<TrayMuteChoice> trayChoiceOf(std::optional<NotificationMuteChoice> choice) {
  if (!choice) return std::nullopt;
  return static_cast<TrayMuteChoice>(static_cast<int>(*choice));
}

const ShellPlugIn muteInShell{[](ShellHooks& hooks) {
  hooks.mute.fill([](Ref& ref) -> std::optional<TrayMute> {
    const auto mute = ref.watch(desktopNotificationMuteProvider);
    if (!mute) return std::nullopt;
    return TrayMute{trayChoiceOf(mute->choice)};
  });
  hooks.applyMute = [](ProviderContainer& container, std::optional<TrayMuteChoice> choice) -> QCoro::Task<> {
    const auto mute = container.read(desktopNotificationMuteProvider.notifier());
    if (!choice) {
      auto unmuting = mute->unmute();
      co_await std::move(unmuting);
      co_return;
    }
    auto muting = mute->mute(static_cast<NotificationMuteChoice>(static_cast<int>(*choice)));
    co_await std::move(muting);
  };
}};

}  // namespace

}  // namespace talvio
