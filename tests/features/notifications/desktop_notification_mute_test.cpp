// The tray's quiet time: stored, carried out through the pause, ended by itself.

#include "app/desktop/desktop_notification_mute.h"
#include "app/desktop/desktop_preferences.h"
#include "core/di/di.h"
#include "core/router/app_gate_inputs.h"
#include "core/security/secure_store_keys.h"
#include "core/utils/clock.h"
#include "core/utils/wait_for.h"
#include "features/chats/domain/chat.h"
#include "features/notifications/application/notification_providers.h"
#include "support/eventually.h"
#include "support/fake_clock.h"
#include "support/in_memory_secure_store.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// One clock and one store serve all the containers a test builds, so only what was written to the
// store outlives a restart. Members are destroyed in reverse order, so the container goes before
// the store and the clock that it uses.
class DesktopNotificationMuteTest : public ::testing::Test {
 protected:
  // Acts as a program start: the old container is disposed and a new one is built over the same
  // store. The subscription is closed first because it belongs to the old container, and a new one
  // is opened so that the notifier runs without a test reading it.
  void start(AppGate gate) {
    keep.close();
    if (container) container->dispose();
    std::vector<Override> overrides;
    overrides.push_back(sessionGateProvider.overrideWithValue(gate));
    overrides.push_back(desktopPreferencesProvider.overrideWithValue(
        std::shared_ptr<DesktopPreferences>(std::make_shared<SecureDesktopPreferences>(store))));
    container = std::make_unique<ProviderContainer>(std::move(overrides));
    keep = container->listen(
        desktopNotificationMuteProvider, [](const std::optional<NotificationMute>&) {}, true);
  }
  void TearDown() override {
    // The container is still null if a test ends before its first start().
    keep.close();
    if (container) container->dispose();
  }

  std::optional<NotificationMute> mute() { return container->read(desktopNotificationMuteProvider); }
  std::optional<QDateTime> pause() { return container->read(notificationPauseProvider); }
  // Reads the raw entry past the notifier, so a test sees what a later start would find.
  std::optional<QString> stored() {
    return waitForTask(store->read(QString(SecureStoreKeys::desktopNotificationsMutedUntil)));
  }
  void run(QCoro::Task<> task) { waitForTask(std::move(task)); }
  std::shared_ptr<DesktopNotificationMute> notifier() {
    return container->read(desktopNotificationMuteProvider.notifier());
  }

  FakeClock clock{QDateTime(QDate(2026, 5, 4), QTime(10, 0), Qt::UTC)};
  ScopedClockOverride useClock{clock};
  std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();
  std::unique_ptr<ProviderContainer> container;
  ProviderSubscription keep;
};

TEST_F(DesktopNotificationMuteTest, AnHourEndsByItselfAndALaterMuteReplacesAnEarlierOne) {
  start(AppGate::signedIn());
  run(notifier()->mute(NotificationMuteChoice::twoDays));
  // The shorter mute comes second on purpose: 10:00 plus one hour gives 11:00, so the last choice
  // counts and not the latest end.
  run(notifier()->mute(NotificationMuteChoice::oneHour));
  EXPECT_EQ(stored(), std::optional<QString>(u"2026-05-04T11:00:00.000Z"_s));
  EXPECT_EQ(pause(), std::optional<QDateTime>(QDateTime(QDate(2026, 5, 4), QTime(11, 0), Qt::UTC)));
  EXPECT_TRUE(container->read(notificationPauseProvider.notifier())->isPausedAt(clock.now()));
  // Lands exactly on 11:00, which already counts as ended. Removing the entry is a task of its
  // own, hence the waiting checks.
  clock.advance(1h);
  EXPECT_EVENTUALLY(!mute().has_value());
  EXPECT_FALSE(pause().has_value());
  EXPECT_EVENTUALLY(!stored().has_value());
}

TEST_F(DesktopNotificationMuteTest, ForeverStoresTheEndOfTimeAndStartsNoTimer) {
  start(AppGate::signedIn());
  // Counted after the start, so timers that the container itself set up do not blur the
  // comparison.
  const auto timers = clock.pendingTimers();
  run(notifier()->mute(NotificationMuteChoice::forever));
  EXPECT_EQ(stored(), std::optional<QString>(u"9999-12-31T00:00:00.000Z"_s));
  EXPECT_EQ(clock.pendingTimers(), timers);
  run(notifier()->unmute());
  EXPECT_FALSE(pause().has_value());
  EXPECT_FALSE(stored().has_value());
}

TEST_F(DesktopNotificationMuteTest, ARestartRestoresARunningMuteWithoutItsChoiceAndSignedOutPausesNothing) {
  // Written before any container exists, as an earlier run would have left it, and two hours ahead
  // of the clock's 10:00.
  waitForTask(store->write(QString(SecureStoreKeys::desktopNotificationsMutedUntil), u"2026-05-04T12:00:00.000Z"_s));
  start(AppGate::signedOut());
  EXPECT_FALSE(mute().has_value());
  EXPECT_FALSE(pause().has_value());

  // The signed-out start left the entry in the store, so this one can restore it.
  start(AppGate::signedIn());
  ASSERT_EVENTUALLY(mute().has_value());
  // The entry holds just the end time, from which the choice cannot be told.
  EXPECT_FALSE(mute()->choice.has_value());
  EXPECT_EQ(pause(), std::optional<QDateTime>(QDateTime(QDate(2026, 5, 4), QTime(12, 0), Qt::UTC)));
  clock.advance(2h);
  EXPECT_EVENTUALLY(!mute().has_value());

  // After the end: the stored entry goes and nothing is muted.
  waitForTask(store->write(QString(SecureStoreKeys::desktopNotificationsMutedUntil), u"2026-05-04T09:00:00.000Z"_s));
  // The clock now stands at 12:00, three hours past the stored 09:00.
  start(AppGate::signedIn());
  EXPECT_EVENTUALLY(!stored().has_value());
  EXPECT_FALSE(mute().has_value());
}

}  // namespace
}  // namespace talvio
