/*
 * Checks the values behind the app lock and the form in which they are stored: the PIN format, the
 * bounded wait, text without secrets, and the repository's reads, writes and clearing. Malformed
 * records are put into an in-memory store as raw text and read through the repository. The two
 * records fail differently: unreadable settings throw, while an unreadable attempt count becomes
 * the highest one that still leaves a try. The last test repeats the round trip on the real
 * keyring.
 */
#include "core/security/secure_store_exception.h"
#include "core/security/secure_store_keys.h"
#include "core/utils/wait_for.h"
#include "features/app_lock/data/pbkdf2_pin_hasher.h"
#include "features/app_lock/data/secure_app_lock_repository.h"
#include "features/app_lock/domain/app_lock_rules.h"
#include "features/app_lock/domain/app_lock_status.h"
#include "features/app_lock/domain/pin_wait.h"
#include "features/auth/keyring.h"
#include "support/fake_clock.h"
#include "support/in_memory_secure_store.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using std::chrono::seconds;

// Carried through text and JSON but not checked against a PIN, so it need not match one.
const PinHash somePin{QStringLiteral("pbkdf2-hmac-sha256"), 100000, QStringLiteral("c2FsdHNhbHRzYWx0c2FsdA=="),
                      QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=")};

// Puts raw text under the key without going through the repository, so tests can store what the
// repository would not write.
std::shared_ptr<InMemorySecureStore> storeWith(const QString& key, const QString& value) {
  return std::make_shared<InMemorySecureStore>(QMap<QString, QString>{{key, value}});
}

TEST(AppLockRules, OnlyFourAsciiDigitsAreWellFormed) {
  EXPECT_TRUE(AppLockRules::isWellFormed(QStringLiteral("0000")));
  EXPECT_TRUE(AppLockRules::isWellFormed(QStringLiteral("9876")));
  // The space and letter cases have the right length of four. The escaped ones are Arabic-Indic
  // digits, which a Unicode digit test such as QChar::isDigit would let through.
  for (const QString& pin : {QStringLiteral("123"), QStringLiteral("12345"), QStringLiteral("12a4"),
                             QStringLiteral(" 123"), QStringLiteral("\u0661\u0662\u0663\u0664"), QString()}) {
    EXPECT_FALSE(AppLockRules::isWellFormed(pin)) << pin.toStdString();
  }
}

TEST(PinWait, IsClampedToThirtySecondsAndResumesOnlyWhileRunning) {
  FakeTime time;
  const QDateTime now = time.clock().now();
  // 45 seconds are cut to 30, so a clock that was set back cannot stretch the wait.
  auto wait = PinWait::resume(now.addSecs(45), now);
  ASSERT_TRUE(wait);
  EXPECT_EQ(wait->remaining(), seconds(30));
  // A wait that is over, or was not stored, gives a null pointer instead of a wait of zero length.
  EXPECT_EQ(PinWait::resume(now.addSecs(-1), now), nullptr);
  EXPECT_EQ(PinWait::resume(std::nullopt, now), nullptr);
  EXPECT_EQ(PinWait::start(seconds(-5))->total(), seconds(0));
  time.advance(seconds(29));
  EXPECT_TRUE(wait->isRunning());
  // At exactly 30 seconds the wait is over; the end point does not belong to it.
  time.advance(seconds(1));
  EXPECT_FALSE(wait->isRunning());
}

TEST(AppLockValues, TextFormsHideSaltAndHash) {
  const AppLockSettings settings{somePin, false, std::nullopt};
  EXPECT_EQ(settings.toString(),
            QStringLiteral("AppLockSettings(pin: PinHash(pbkdf2-hmac-sha256, 100000 iterations, <redacted>), "
                           "biometricsEnabled: false, autoLock: null)"));
  EXPECT_EQ(AppLockStatus(AppLockOn{true, false, seconds(60), 2, nullptr}).toString(),
            QStringLiteral("AppLockStatus.on(locked: true, biometricsEnabled: false, autoLock: 0:01:00.000000, "
                           "failedAttempts: 2, wait: null)"));
  // Equal waits are the same object only.
  auto a = PinWait::start(seconds(30));
  auto b = PinWait::start(seconds(30));
  // The two waits have the same length, yet the statuses differ, so a restarted wait counts as a
  // change of status.
  EXPECT_NE(AppLockOn{}.withWait(a), AppLockOn{}.withWait(b));
  EXPECT_EQ(AppLockOn{}.withWait(a), AppLockOn{}.withWait(a));
}

TEST(SecureAppLockRepository, UnreadableSettingsAreReportedAndKeptForTheWipe) {
  // Wrong JSON types, a missing PIN, text that is not JSON, and a PIN whose iteration count is a
  // string.
  for (const char* stored : {"[]", "\"x\"", R"({"biometricsEnabled":true})", "not json",
                             R"({"pin":{"algorithm":"a","iterations":"1","salt":"","hash":""}})"}) {
    auto store = storeWith(SecureStoreKeys::appLock, QString::fromUtf8(stored));
    LogCapture log;
    SecureAppLockRepository repository(store);
    EXPECT_THROW(waitForTask(repository.readSettings()), UnreadableAppLockRecord) << stored;
    // Reading must not delete the bad record: with the key gone, the next start would find no PIN
    // and leave the app open.
    EXPECT_TRUE(store->entries().contains(SecureStoreKeys::appLock)) << stored;
    EXPECT_TRUE(log.contains(QStringLiteral("talvio.app_lock"), LogLevel::warning,
                             QStringLiteral("could not read \"talvio.app_lock.v1\": ")));
  }
}

TEST(SecureAppLockRepository, OptionalSettingsFieldsAndTheirRoundTrip) {
  // Just the PIN is required; missing biometrics read as off and a missing auto-lock time as none.
  nlohmann::json json = {{"pin", somePin.toJson()}};
  auto store = storeWith(SecureStoreKeys::appLock, QString::fromStdString(json.dump()));
  SecureAppLockRepository repository(store);
  const auto settings = waitForTask(repository.readSettings());
  ASSERT_TRUE(settings);
  EXPECT_FALSE(settings->biometricsEnabled);
  EXPECT_EQ(settings->autoLock, std::nullopt);
  waitForTask(repository.writeSettings(*settings));
  const auto written = nlohmann::json::parse(store->entries().value(SecureStoreKeys::appLock).toStdString());
  // An unset auto-lock time is left out of the record, not written as null.
  EXPECT_FALSE(written.contains("autoLock"));
  EXPECT_EQ(written["pin"]["iterations"], 100000);
}

TEST(SecureAppLockRepository, AttemptsReadLenientlyAndAnUnreadableCountIsTheMaximum) {
  {
    SecureAppLockRepository repository(
        storeWith(SecureStoreKeys::appLockAttempts, QStringLiteral(R"({"failed":3.0})")));
    EXPECT_EQ(waitForTask(repository.readAttempts()), (PinAttempts{3, std::nullopt}));
  }
  for (const char* stored : {R"({"failed":"2"})", "[]", "{"}) {
    auto store = storeWith(SecureStoreKeys::appLockAttempts, QString::fromUtf8(stored));
    LogCapture log;
    SecureAppLockRepository repository(store);
    // One below the sign-out limit: the user keeps a single try, and damaging the record does not
    // win a fresh count.
    EXPECT_EQ(waitForTask(repository.readAttempts()).failed, AppLockRules::signOutAtAttempt - 1) << stored;
    EXPECT_TRUE(store->entries().contains(SecureStoreKeys::appLockAttempts));
  }
  // A missing key is not an unreadable one and means no failures.
  SecureAppLockRepository empty(std::make_shared<InMemorySecureStore>());
  EXPECT_EQ(waitForTask(empty.readAttempts()), PinAttempts{});
}

TEST(SecureAppLockRepository, EmptyAttemptsDeleteTheKeyAndStoreErrorsReachTheCaller) {
  auto store = std::make_shared<InMemorySecureStore>();
  SecureAppLockRepository repository(store);
  const QDateTime until(QDate(2024, 1, 1), QTime(0, 0, 30), Qt::UTC);
  // Zero failures with a wait is not empty, so it is written; its end is stored as UTC text with
  // milliseconds.
  waitForTask(repository.writeAttempts(PinAttempts{0, until}));
  const auto json = nlohmann::json::parse(store->entries().value(SecureStoreKeys::appLockAttempts).toStdString());
  EXPECT_EQ(json, (nlohmann::json{{"failed", 0}, {"waitUntil", "2024-01-01T00:00:30.000Z"}}));
  waitForTask(repository.writeAttempts(PinAttempts{}));
  EXPECT_FALSE(store->entries().contains(SecureStoreKeys::appLockAttempts));

  store->failOn(SecureStoreKeys::appLock);
  // A store failure keeps its own exception type, so callers can tell it from a record that was
  // read but made no sense.
  EXPECT_THROW(waitForTask(repository.readSettings()), SecureStoreException);
  EXPECT_THROW(waitForTask(repository.clear()), SecureStoreException);
}

TEST(SecureAppLockRepository, KeepsSettingsAndAttemptsInTheRealKeyring) {
  // Has to come before the keyring is opened, so that a machine without one skips the test.
  SKIP_WITHOUT_KEYRING();
  auto keyring = authtest::keyringForThisTest();
  SecureAppLockRepository repository(keyring);
  const AppLockSettings settings{waitForTask(Pbkdf2PinHasher(1000).hash(QStringLiteral("2580"))), true, seconds(300)};
  waitForTask(repository.writeSettings(settings));
  waitForTask(repository.writeAttempts(PinAttempts{2, std::nullopt}));
  EXPECT_EQ(waitForTask(repository.readSettings()), settings);
  EXPECT_EQ(waitForTask(repository.readAttempts()).failed, 2);
  // One clear removes both records, so settings read as absent and attempts as zero.
  waitForTask(repository.clear());
  EXPECT_EQ(waitForTask(repository.readSettings()), std::nullopt);
  EXPECT_EQ(waitForTask(repository.readAttempts()), PinAttempts{});
}

}  // namespace
}  // namespace talvio
