/*
 * Tests the policy repository against a scripted backend, with a clock the tests move by hand, a
 * secure store and a stream of pushed policies. A policy can come from refresh(), from a poll on
 * the clock or from a push; it is written to the store, and watchers hear of it when it differs
 * from the current one. Signed out, the repository asks another endpoint and stores nothing.
 * Sign-in state and cached entries are set up before make(), so that the repository starts from
 * them.
 */
#include "features/account_backend.h"
#include "core/security/secure_store_keys.h"
#include "core/utils/reactive/stream_controller.h"
#include "features/policy/data/api/api_policy_repository.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using nlohmann::json;
using std::chrono::seconds;

class ApiPolicyRepositoryTest : public accounttest::AccountBackendTest {
 protected:
  // Wires a repository to the fixture's own parts, so a test can act on it from outside through
  // `pushes`, `secure` and `clock`. The clock is passed by address and has to outlive the
  // repository.
  std::shared_ptr<ApiPolicyRepository> make() {
    ApiPolicyRepository::Inputs inputs;
    inputs.api = api;
    inputs.monitor = monitor;
    inputs.foreground = foreground;
    inputs.pushedPolicies = pushes.stream();
    inputs.store = secure;
    inputs.tokens = sessions;
    inputs.clock = &clock;
    return ApiPolicyRepository::create(std::move(inputs));
  }

  // Runs the event loop until `done` or the limit.
  template <class F>
  void until(F done) {
    // At most 300 passes of 20 ms, about 6 seconds. Running out of passes is not reported, so the
    // outcome has to be checked by the caller.
    for (int i = 0; i < 300 && !done(); ++i) waitFor(std::chrono::milliseconds(20));
  }

  static void waitFor(std::chrono::milliseconds ms) {
    // This is real time, unlike `clock`. The nested event loop keeps handling network replies and
    // queued work until the timer ends it.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
  }

  void scriptPolicy(json body, int times = 1) {
    server().script(ScriptedAnswer{
        .path = QStringLiteral("/api/v1/mobile/policy"), .status = 200, .body = std::move(body), .times = times});
  }

  // Adding to this stream plays the part of the backend pushing a policy.
  StreamController<json> pushes;
};

TEST_F(ApiPolicyRepositoryTest, SignedInFetchReadsThePolicyAndCachesIt) {
  signIn();
  auto repository = make();
  const auto result = wait(repository->refresh());
  ASSERT_TRUE(result.ok()) << result.toString().toStdString();
  EXPECT_FALSE(result.ok()->value.appLockRequired);
  EXPECT_EQ(result.ok()->value.maxDevicesPerPerson, 3);
  // What is stored is the policy's own JSON form, so it is read back with fromJson and not with
  // the parser for backend replies.
  const auto cached = json::parse(secure->entries().value(SecureStoreKeys::policy).toStdString());
  EXPECT_EQ(SecurityPolicy::fromJson(cached), result.ok()->value);
  EXPECT_EQ(server().requests(QStringLiteral("GET"), QStringLiteral("/api/v1/mobile/policy")).size(), 1u);
}

TEST_F(ApiPolicyRepositoryTest, SignedOutAsksOnlyWhetherAccessRequestsAreOpen) {
  server().control("POST", QStringLiteral("/control/access-requests/enabled"), json{{"enabled", false}});
  auto repository = make();
  const auto result = wait(repository->refresh());
  ASSERT_TRUE(result.ok());
  // Just the access request setting comes from the backend here; the rest stays at the built-in
  // defaults.
  EXPECT_EQ(result.ok()->value, SecurityPolicy::defaults().withAccessRequestsEnabled(false));
  EXPECT_FALSE(secure->entries().contains(SecureStoreKeys::policy));
  const auto asked = server().requests(QStringLiteral("GET"), QStringLiteral("/api/v1/mobile/access-requests/enabled"));
  ASSERT_EQ(asked.size(), 1u);
  // The question is asked without credentials, as nobody is signed in.
  EXPECT_FALSE(asked[0]["headers"].contains("authorization"));
}

TEST_F(ApiPolicyRepositoryTest, AFailedFetchKeepsTheCachedPolicyForWatchers) {
  SecurityPolicy cached;
  // The backend's usual answer is 3, so a 9 seen later can only have come from the store.
  cached.maxDevicesPerPerson = 9;
  waitForTask(secure->write(SecureStoreKeys::policy, QString::fromStdString(cached.toJson().dump())));
  signIn();
  // Five failing answers, so that a fetch besides the explicit refresh, such as a watcher's poll,
  // fails as well.
  server().script(ScriptedAnswer{.path = QStringLiteral("/api/v1/mobile/policy"), .status = 500, .times = 5});
  auto repository = make();
  std::vector<SecurityPolicy> seen;
  auto sub = repository->watchPolicy().listen([&](const SecurityPolicy& p) { seen.push_back(p); });
  EXPECT_FALSE(wait(repository->refresh()).ok());
  until([&] { return !seen.empty(); });
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].maxDevicesPerPerson, 9);
}

TEST_F(ApiPolicyRepositoryTest, PollsAgainAndPassesOnlyChanges) {
  signIn();
  auto repository = make();
  std::vector<SecurityPolicy> seen;
  auto sub = repository->watchPolicy().listen([&](const SecurityPolicy& p) { seen.push_back(p); });
  clock.flush();
  until([&] { return !seen.empty(); });
  ASSERT_EQ(seen.size(), 1u);

  // Same policy: nothing new. A changed one arrives with the next poll.
  clock.advance(ApiPolicyRepository::pollInterval);
  until([&] { return server().requests(QStringLiteral("GET"), QStringLiteral("/api/v1/mobile/policy")).size() >= 2; });
  // The request has been recorded, but its answer may still be on the way. The extra 100 ms lets a
  // wrongly repeated policy show up before the count is checked.
  waitFor(std::chrono::milliseconds(100));
  EXPECT_EQ(seen.size(), 1u);
  // Scripted before the clock moves, so that the next poll meets this answer.
  scriptPolicy(json{{"requireAppLock", true}, {"devicesPerPerson", 2}});
  clock.advance(ApiPolicyRepository::pollInterval);
  until([&] { return seen.size() >= 2; });
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].maxDevicesPerPerson, 2);
  EXPECT_TRUE(seen[1].appLockRequired);
}

TEST_F(ApiPolicyRepositoryTest, PushedPoliciesApplyAndBadOnesAreLogged) {
  signIn();
  auto repository = make();
  ASSERT_TRUE(wait(repository->refresh()).ok());
  std::vector<SecurityPolicy> seen;
  auto sub = repository->watchPolicy().listen([&](const SecurityPolicy& p) { seen.push_back(p); });
  // A new watcher is given the current policy at once, before the event loop runs. The pushes
  // below are counted on top of this entry.
  ASSERT_EQ(seen.size(), 1u);

  LogCapture log;
  // A push without a known field. The log is checked straight after add(), so the push has to be
  // handled within that call.
  pushes.add(json{{"unknown", 1}});
  EXPECT_TRUE(log.contains(QStringLiteral("talvio.policy"), LogLevel::warning,
                           QStringLiteral("could not apply a pushed policy: ")));
  pushes.add(json{{"devicesPerPerson", 3}});  // equal to the current one
  // The fields of a push may also sit inside a "data" object.
  pushes.add(json{{"data", {{"hideMessagePreviews", true}}}});
  until([&] { return seen.size() >= 2; });
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[1].hideMessagePreviews);
  // The push did not mention the device limit, and it still reads 3.
  EXPECT_EQ(seen[1].maxDevicesPerPerson, 3);
  const auto cached = json::parse(secure->entries().value(SecureStoreKeys::policy).toStdString());
  EXPECT_TRUE(cached["hideMessagePreviews"].get<bool>());
}

TEST_F(ApiPolicyRepositoryTest, ACachedPolicyThatCannotBeReadIsIgnored) {
  // Valid JSON but an incomplete policy: the strict cached form also needs fields such as
  // maxDevicesPerPerson, so reading it fails.
  waitForTask(secure->write(SecureStoreKeys::policy, QStringLiteral(R"({"appLockRequired":true})")));
  LogCapture log;
  auto repository = make();
  const auto result = wait(repository->refresh());
  // The unreadable entry costs a warning in the log and does not make the refresh fail.
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.ok()->value, SecurityPolicy::defaults());
  EXPECT_TRUE(log.contains(QStringLiteral("talvio.policy"), LogLevel::warning,
                           QStringLiteral("could not read \"talvio.policy.v1\": ")));
}

}  // namespace
}  // namespace talvio
