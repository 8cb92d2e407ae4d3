// The policy reaching the gate end to end: the container's providers, the dev
// backend, a real keyring and a real realtime connection. The app lock is
// switched on for these tests so that the policy's appLockRequired decides
// between signed in and the PIN setup.

#include "shared/realtime/realtime_providers.h"
#include "shared/realtime/realtime_connection_manager.h"
#include "core/router/app_gate_inputs.h"
#include "core/router/app_gate_state.h"
#include "features/app_lock/application/app_lock_providers.h"
#include "features/policy/application/policy_providers.h"
#include "features/policy/data/api/api_policy_repository.h"
#include "features/signed_in_container.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using nlohmann::json;
using namespace std::chrono_literals;

const QString policyPath = QStringLiteral("/api/v1/mobile/policy");

class PolicyGate : public accounttest::SignedInContainerTest {
 protected:
  // The session's gate is signed in; the app lock is on offer and off.
  void startApp() {
    start({sessionGateProvider.overrideWithValue(AppGate::signedIn()),
           appLockControllerProvider.overrideWith([] { return std::make_shared<AppLockControllerNotifier>(true); })});
    gate_ = container->listen(appGateProvider, [](const AppGate&) {});
  }

  void answerPolicy(json body) {
    server().script(ScriptedAnswer{.path = policyPath, .status = 200, .body = std::move(body)});
  }

  AppGate gate() { return container->read(appGateProvider); }
  bool gateBecomes(const AppGate& expected) {
    return processEventsUntil([&] { return gate() == expected; }, 10s);
  }
  size_t policyFetches() { return server().requests(QStringLiteral("GET"), policyPath).size(); }
  // Policy fetches made signed in. On a busy machine the listening poller may
  // fetch the signed-out policy once before the sign-in; never more than once.
  size_t signedInPolicyFetches() {
    const json fetches = server().requests(QStringLiteral("GET"), policyPath);
    const auto signedIn = static_cast<size_t>(std::count_if(
        fetches.begin(), fetches.end(), [](const json& fetch) { return fetch["headers"].contains("authorization"); }));
    EXPECT_LE(fetches.size() - signedIn, 1u) << fetches.dump();
    return signedIn;
  }

  ProviderSubscription gate_;
};

TEST_F(PolicyGate, TheSignInFetchesThePolicyThatDecidesTheGate) {
  startApp();
  // Signed out, the built-in policy requires the lock; the backend's does not.
  signIn();
  // The after-sign-in refresh fetched the signed-in policy before the sign-in returned (a
  // first poll that starts just after the token is stored may fetch it once more).
  EXPECT_GE(signedInPolicyFetches(), 1u);
  EXPECT_TRUE(gateBecomes(AppGate::signedIn())) << gate().toString().toStdString();
}

TEST_F(PolicyGate, APolledPolicyChangesTheGate) {
  FakeTime time;
  startApp();
  signIn();
  EXPECT_TRUE(gateBecomes(AppGate::signedIn())) << gate().toString().toStdString();

  answerPolicy({{"requireAppLock", "true"}});
  time.advance(ApiPolicyRepository::pollInterval);
  EXPECT_TRUE(gateBecomes(AppGate::appLockSetup())) << gate().toString().toStdString();
  EXPECT_GE(policyFetches(), 2u);
}

TEST_F(PolicyGate, APushedPolicyChangesTheGateAndABadOneChangesNothing) {
  startApp();
  signIn();
  EXPECT_TRUE(gateBecomes(AppGate::signedIn())) << gate().toString().toStdString();

  auto manager = container->read(realtimeConnectionManagerProvider);
  auto started = manager->start();
  waitForTask(std::move(started));
  ASSERT_TRUE(processEventsUntil([&] { return server().sockets().size() == 1; }, 10s));
  const size_t fetchesBeforePushes = policyFetches();

  server().emit(QStringLiteral("policy.updated"), {{"unknown", 1}}, QStringLiteral("user-demo"));
  server().emit(QStringLiteral("policy.updated"), {{"data", {{"requireAppLock", true}}}}, QStringLiteral("user-demo"));
  EXPECT_TRUE(gateBecomes(AppGate::appLockSetup())) << gate().toString().toStdString();
  server().emit(QStringLiteral("policy.updated"), {{"requireAppLock", false}}, QStringLiteral("user-demo"));
  EXPECT_TRUE(gateBecomes(AppGate::signedIn())) << gate().toString().toStdString();
  // Pushes are applied as they come, without asking the backend again.
  EXPECT_EQ(policyFetches(), fetchesBeforePushes) << server().requests(QStringLiteral("GET"), policyPath).dump();
}

}  // namespace
}  // namespace talvio
