/*
 * Checks how desktop preferences become strings in a secure store and how such strings are read
 * back. The fixture shares one in-memory store between its raw put and get helpers and the
 * preferences object, so a test can plant a string and read it as a preference, or set a
 * preference and inspect the exact string. Store calls are finished with waitForTask before the
 * next step, so statement order is the order of access.
 */
#include "app/desktop/desktop_preferences.h"
#include "core/security/secure_store_keys.h"
#include "core/utils/wait_for.h"
#include "support/in_memory_secure_store.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class DesktopPreferencesTest : public ::testing::Test {
 protected:
  void put(QLatin1String key, const QString& value) { waitForTask(store->write(QString(key), value)); }
  std::optional<QString> get(QLatin1String key) { return waitForTask(store->read(QString(key))); }

  // Declared before preferences, which is built from this pointer: members are initialised in
  // declaration order.
  std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();
  SecureDesktopPreferences preferences{store};
};

TEST_F(DesktopPreferencesTest, OnlyYesTurnsTheNoticeOff) {
  for (const char* value : {"no", "true", "YES"}) {
    put(SecureStoreKeys::desktopCloseNoticeDismissed, QString::fromLatin1(value));
    EXPECT_FALSE(waitForTask(preferences.closeNoticeDismissed())) << value;
  }
  waitForTask(preferences.dismissCloseNotice());
  EXPECT_EQ(get(SecureStoreKeys::desktopCloseNoticeDismissed), QStringLiteral("yes"));
  EXPECT_TRUE(waitForTask(preferences.closeNoticeDismissed()));
}

TEST_F(DesktopPreferencesTest, AnUnreadableStoreShowsTheNoticeAndTheTip) {
  waitForTask(preferences.dismissCloseNotice());
  // The notice was stored as dismissed just above, so a false for it below comes from the failing
  // read, not from a missing value.
  store->failNext(2);
  EXPECT_FALSE(waitForTask(preferences.closeNoticeDismissed()));
  EXPECT_FALSE(waitForTask(preferences.runningTipDismissed()));
}

TEST_F(DesktopPreferencesTest, TheMuteEndIsStoredInUtcAndReadBackAsTheSameMoment) {
  // 17:05:09.250 at seven hours ahead of UTC is 10:05:09.250Z, the string expected in the store.
  // QDateTime compares moments, so the value read back equals this one whatever its offset.
  const QDateTime until(QDate(2026, 3, 1), QTime(17, 5, 9, 250), Qt::OffsetFromUTC, 7 * 3600);
  waitForTask(preferences.setNotificationsMutedUntil(until));
  EXPECT_EQ(get(SecureStoreKeys::desktopNotificationsMutedUntil), QStringLiteral("2026-03-01T10:05:09.250Z"));
  EXPECT_EQ(waitForTask(preferences.notificationsMutedUntil()), until);

  put(SecureStoreKeys::desktopNotificationsMutedUntil, QStringLiteral("2026-03-01T12:00:00.000+02:00"));
  // Compared as text because == would ignore the offset: 12:00 at +02:00 has to come back as 10:00
  // with a Z, so in UTC.
  EXPECT_EQ(waitForTask(preferences.notificationsMutedUntil())->toString(Qt::ISODate),
            QStringLiteral("2026-03-01T10:00:00Z"));
  put(SecureStoreKeys::desktopNotificationsMutedUntil, QStringLiteral("soon"));
  EXPECT_EQ(waitForTask(preferences.notificationsMutedUntil()), std::nullopt);

  waitForTask(preferences.setNotificationsMutedUntil(std::nullopt));
  EXPECT_EQ(get(SecureStoreKeys::desktopNotificationsMutedUntil), std::nullopt);
}

}  // namespace
}  // namespace talvio
