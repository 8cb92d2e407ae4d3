/*
 * Follows a session from its JSON form through ApiSessionStore to the request header that carries
 * its token. The store reads secure storage once, answers later calls from memory, and announces
 * on signedInChanges when a session is saved. The interceptor asks that store for the token unless
 * the extras of a request say otherwise. An in-memory secure store records calls and deletions, so
 * the tests can check what was touched and not just what came back.
 */
#include "features/auth/data/api_session_store.h"
#include "features/auth/data/auth_interceptor.h"

#include "core/security/secure_store_keys.h"
#include "core/utils/wait_for.h"
#include "support/in_memory_secure_store.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// 6 ms has to be written as .006; without the padding zeros it would read as 600 ms.
const Session kSession{"user-demo", "s1", "token-1", "",
                       QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5, 6), QTimeZone::utc())};

TEST(SessionTest, JsonFormAndTextForm) {
  const auto json = kSession.toJson();
  EXPECT_EQ(json.dump(), R"({"userId":"user-demo","deviceId":"s1","accessToken":"token-1","refreshToken":"",)"
                         R"("expiresAt":"2030-01-02T03:04:05.006Z"})");
  EXPECT_EQ(Session::fromJson(json), kSession);
  auto noRefresh = json;
  noRefresh.erase("refreshToken");
  EXPECT_ANY_THROW(Session::fromJson(noRefresh));
  auto badTime = json;
  // An expiry that is not a time is refused instead of becoming an invalid date.
  badTime["expiresAt"] = "tomorrow";
  EXPECT_ANY_THROW(Session::fromJson(badTime));
  EXPECT_FALSE(kSession.toString().contains("token-1"));
}

TEST(ApiSessionStoreTest, ReadsOnceSavesAndGivesTheToken) {
  auto secure = std::make_shared<InMemorySecureStore>();
  // Written before the ApiSessionStore exists, so the session can reach it just by a read from
  // storage.
  waitForTask(secure->write(SecureStoreKeys::session, QString::fromStdString(kSession.toJson().dump())));
  ApiSessionStore store(secure);
  EXPECT_EQ(waitForTask(store.read()), kSession);
  EXPECT_EQ(waitForTask(store.read()), kSession);  // from memory, still whole
  EXPECT_EQ(waitForTask(store.bearerToken()), QString("token-1"));
  // Two reads and one token request together cost a single read of the secure store.
  EXPECT_EQ(secure->calls().count("read talvio.session.v1"), 1);

  std::vector<bool> changes;
  // Listening starts after the session was loaded, so the list holds what save sends: one true,
  // even though a session was already there.
  auto sub = store.signedInChanges().listen([&](const bool& v) { changes.push_back(v); });
  Session next = kSession;
  next.accessToken = "token-2";
  waitForTask(store.save(next));
  EXPECT_EQ(waitForTask(store.bearerToken()), QString("token-2"));
  EXPECT_EQ(changes, (std::vector<bool>{true}));
  // The new token has to reach storage too, or a restart would bring back token-1.
  EXPECT_EQ(Session::fromJson(nlohmann::json::parse(secure->entries().value(SecureStoreKeys::session).toStdString())),
            next);
}

TEST(ApiSessionStoreTest, AnUnreadableStoredSessionIsDeleted) {
  // Three kinds of damage: JSON that is not an object, an object with members missing, and JSON
  // that breaks off. Each entry is deleted, and its text must stay out of the logs because a
  // damaged session can still contain a token.
  for (const QString& stored : {QStringLiteral("[1,2]"), QStringLiteral("{\"userId\":\"u\"}"), QStringLiteral("{")}) {
    LogCapture logs;
    auto secure = std::make_shared<InMemorySecureStore>(QMap<QString, QString>{{SecureStoreKeys::session, stored}});
    ApiSessionStore store(secure);
    EXPECT_FALSE(waitForTask(store.read())) << stored.toStdString();
    EXPECT_EQ(secure->deletedKeys(), QStringList({SecureStoreKeys::session}));
    EXPECT_TRUE(logs.nowhereContains(stored));
  }
  auto failing = std::make_shared<InMemorySecureStore>();
  // A failing read gives the caller no token, and the log names the operation and the key.
  failing->failOn(SecureStoreKeys::session);
  LogCapture logs;
  ApiSessionStore store(failing);
  EXPECT_FALSE(waitForTask(store.bearerToken()));
  EXPECT_TRUE(logs.contains("talvio.auth", 900, "secure store read \"talvio.session.v1\" failed"));
}

TEST(AuthInterceptorTest, AttachesTheTokenUnlessTold) {
  auto secure = std::make_shared<InMemorySecureStore>();
  auto store = std::make_shared<ApiSessionStore>(secure);
  waitForTask(store->save(kSession));
  AuthInterceptor interceptor(store);
  auto pass = [&](QVariantMap extras) {
    ApiRequest request;
    request.path = QStringLiteral("/api/v1/mobile/users/me");
    request.extras = std::move(extras);
    return waitForTask(interceptor.onRequest(request));
  };

  const auto plain = pass({});
  EXPECT_EQ(plain.header("authorization"), QByteArray("Bearer token-1"));
  // The token that went out is also noted in the extras of the request.
  EXPECT_EQ(plain.extras.value(RequestExtras::sentToken).toString(), "token-1");

  const auto overridden = pass({{RequestExtras::sendToken, true}, {RequestExtras::tokenOverride, "other"}});
  EXPECT_EQ(overridden.header("authorization"), QByteArray("Bearer other"));

  // Both sets of extras keep the stored token off the request. The note in sentToken must then be
  // missing too, or it would claim a token that was not sent.
  for (const QVariantMap& extras :
       {QVariantMap{{RequestExtras::sendToken, false}}, QVariantMap{{RequestExtras::tokenOverride, QString("")}}}) {
    const auto none = pass(extras);
    EXPECT_FALSE(none.header("authorization"));
    EXPECT_FALSE(none.extras.contains(RequestExtras::sentToken));
  }
}

}  // namespace
}  // namespace talvio
