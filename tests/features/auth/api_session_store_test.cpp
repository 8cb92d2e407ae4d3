/*
 * Drives the session store and the pending access request store over an in-memory secure store
 * that can be seeded, made to fail and asked what it still holds. Calls are coroutines run to
 * their end by waitForTask, so stored state can be checked between steps. A fixture adds a case
 * over a keyring, where several store objects share one backing store and so act as successive
 * runs of the app.
 */
#include "core/security/secure_store_keys.h"
#include "core/utils/wait_for.h"
#include "features/auth/data/api_session_store.h"
#include "features/auth/data/pending_access_request_store.h"
#include "features/auth/domain/access_request.h"
#include "features/auth/keyring.h"
#include "support/in_memory_secure_store.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// Token and user are the sole inputs; the rest is fixed, so two calls with the same token compare
// equal. Tests rely on that when they expect a read to give back sessionWith("old").
Session sessionWith(const QString& token, const QString& user = QStringLiteral("user-demo")) {
  return Session{user, QStringLiteral("session-1"), token, QString(),
                 QDateTime(QDate(2030, 5, 1), QTime(10, 0), Qt::UTC)};
}

TEST(ApiSessionStore, UnreadableStoredSessionsReadAsNoneAndAreDeleted) {
  // The first two values parse but are not objects, the third is not JSON, the fourth lacks
  // refreshToken and the fifth has a number as its accessToken. One missing or mistyped field is
  // enough to refuse the whole session.
  const char* stored[] = {
      "[1,2]", "42", "not json",
      R"({"userId":"u","deviceId":"d","accessToken":"t","expiresAt":"2030-01-01T00:00:00.000Z"})",
      R"({"userId":"u","deviceId":"d","accessToken":1,"refreshToken":"","expiresAt":"2030-01-01T00:00:00.000Z"})"};
  for (const char* value : stored) {
    auto secure = std::make_shared<InMemorySecureStore>(
        QMap<QString, QString>{{SecureStoreKeys::session, QString::fromUtf8(value)}});
    LogCapture log;
    ApiSessionStore store(secure);
    EXPECT_EQ(waitForTask(store.read()), std::nullopt) << value;
    EXPECT_FALSE(secure->entries().contains(SecureStoreKeys::session)) << value;
    // The last two values contain this key name, so finding it in the log would mean that stored
    // JSON, token included, was written there.
    EXPECT_TRUE(log.nowhereContains(QStringLiteral("accessToken"))) << value;
  }
}

TEST(ApiSessionStore, ClearDeletesEveryKeyAndAnnouncesOnlyWhatItHeld) {
  auto secure = std::make_shared<InMemorySecureStore>();
  ApiSessionStore store(secure);
  std::vector<bool> seen;
  auto sub = store.signedInChanges().listen([&](const bool& v) { seen.push_back(v); });

  // With nothing held, listeners hear nothing, yet the deletes still go out. deletedKeys is
  // compared as a list, so the order of sessionClearKeys counts too.
  waitForTask(store.clear());
  EXPECT_TRUE(seen.empty());
  QStringList expected;
  for (const auto& key : SecureStoreKeys::sessionClearKeys) expected.append(key);
  EXPECT_EQ(secure->deletedKeys(), expected);

  waitForTask(store.save(sessionWith(QStringLiteral("t1"))));
  // The held token takes over from the saved t1 as bearer. The clear below has to drop this
  // in-memory session as well as the stored one, or the bearer would still be "held".
  store.holdForPasswordChange(sessionWith(QStringLiteral("held")), QStringLiteral("pw"));
  EXPECT_EQ(waitForTask(store.bearerToken()), QStringLiteral("held"));
  waitForTask(store.clear());
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_EQ(waitForTask(store.bearerToken()), std::nullopt);
}

TEST(ApiSessionStore, AFailingKeyringIsLoggedAndReadsAsNoSessionForTheRun) {
  auto secure = std::make_shared<InMemorySecureStore>(
      QMap<QString, QString>{{SecureStoreKeys::session, QString::fromStdString(sessionWith("t").toJson().dump())}});
  // The seeded session is valid and a single operation fails, so a second read that went back to
  // the store would find it. Expecting none twice pins that the store object remembers the first
  // result.
  secure->failNext(1);
  LogCapture log;
  ApiSessionStore store(secure);
  EXPECT_EQ(waitForTask(store.read()), std::nullopt);
  EXPECT_EQ(waitForTask(store.read()), std::nullopt);
  EXPECT_TRUE(log.contains(QStringLiteral("talvio.auth"), 900,
                           QStringLiteral("secure store read \"talvio.session.v1\" failed")));

  // A failed write keeps the session current for this run.
  secure->failOn(SecureStoreKeys::session);
  waitForTask(store.save(sessionWith(QStringLiteral("t2"))));
  EXPECT_EQ(waitForTask(store.bearerToken()), QStringLiteral("t2"));
}

class ApiSessionStoreKeyring : public ::testing::Test {
 protected:
  void SetUp() override { SKIP_WITHOUT_KEYRING(); }
};

TEST_F(ApiSessionStoreKeyring, ASessionSurvivesANewStoreAndASaveWinsOverAnOlderRead) {
  auto keyring = authtest::keyringForThisTest();
  {
    ApiSessionStore first(keyring);
    waitForTask(first.save(sessionWith(QStringLiteral("old"))));
  }
  ApiSessionStore second(keyring);
  EXPECT_EQ(waitForTask(second.read()), sessionWith(QStringLiteral("old")));

  ApiSessionStore third(keyring);
  // The read starts while the keyring still holds "old", and the save starts before that read is
  // awaited. The read must yield "new": a late answer from the keyring may not replace a newer
  // session.
  auto reading = third.read();
  auto saving = third.save(sessionWith(QStringLiteral("new")));
  EXPECT_EQ(waitForTask(std::move(reading)), sessionWith(QStringLiteral("new")));
  waitForTask(std::move(saving));
  waitForTask(third.clear());
  // A new store object has nothing in memory, so this answer comes from the keyring itself.
  EXPECT_EQ(waitForTask(ApiSessionStore(keyring).read()), std::nullopt);
}

TEST(PendingAccessRequestStore, UnreadableValuesAreClearedAndAFailedReadIsRetried) {
  AccessRequest request;
  request.id = QStringLiteral("ar-1");
  request.phone = QStringLiteral("+85512345678");
  request.requestedAt = QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC);
  // The request part is valid; the number in place of the password is what makes the entry
  // unreadable.
  nlohmann::json bad{{"request", nlohmann::json::parse(request.toJson().dump())}, {"password", 5}};
  auto secure = std::make_shared<InMemorySecureStore>(
      QMap<QString, QString>{{SecureStoreKeys::accessRequest, QString::fromStdString(bad.dump())}});
  PendingAccessRequestStore store(secure);
  EXPECT_EQ(waitForTask(store.read()), std::nullopt);
  EXPECT_FALSE(secure->entries().contains(SecureStoreKeys::accessRequest));

  auto flaky = std::make_shared<InMemorySecureStore>();
  PendingAccessRequestStore writer(flaky);
  waitForTask(writer.save({request, QStringLiteral("secret12")}));
  // A separate reader has no memory of the writer's save. Its failed read gives none but is not
  // remembered, unlike in ApiSessionStore, so the next read finds the request.
  PendingAccessRequestStore reader(flaky);
  flaky->failNext(1);
  EXPECT_EQ(waitForTask(reader.read()), std::nullopt);
  EXPECT_EQ(waitForTask(reader.read()), (PendingAccessRequest{request, QStringLiteral("secret12")}));
}

}  // namespace
}  // namespace talvio
