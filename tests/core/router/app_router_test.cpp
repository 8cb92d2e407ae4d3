/*
 * Drives the router through a gate the test sets and checks where it lands, which pages it builds
 * and what it remembers. The fixture reads the router from a container; setGate changes the raw
 * session gate, and the router answers by moving to a gate screen or back to the location kept in
 * the from parameter. go sets the base location, while push stacks a screen on top and returns a
 * task that ends with the popped result. The last tests build a router with their own redirect
 * callback, to check the limit of five redirects without the gate.
 */
#include "core/router/app_router.h"
#include "core/di/di.h"
#include "core/router/app_route_table.h"
#include "core/router/app_router_provider.h"
#include "core/router/app_routes.h"
#include "core/router/gate_driver.h"
#include "core/router/gate_redirect.h"
#include "core/utils/wait_for.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using testing::drivenGateOverrides;
using testing::setSessionGate;

// The router of a container whose gate the test drives.
class AppRouterTest : public ::testing::Test {
 protected:
  // overrides runs before container_ exists, which is why it is static and takes the extras as an
  // argument.
  explicit AppRouterTest(std::vector<Override> extra = {}) : container_(overrides(std::move(extra))) {}

  static std::vector<Override> overrides(std::vector<Override> extra) {
    auto all = drivenGateOverrides();
    for (auto& o : extra) all.push_back(std::move(o));
    return all;
  }

  AppRouter& router() { return *container_.read(appRouterProvider); }
  void setGate(AppGate gate) { setSessionGate(container_, std::move(gate)); }
  void signIn() { setGate(AppGate::signedIn()); }
  // The name of the route on top of the root or branch navigator shown.
  QString topRouteName() {
    const auto& config = router().configuration();
    if (config.base.isNotFound()) return QStringLiteral("<notFound>");
    // The last pushed screen covers the base, so it is the one that counts when there is one.
    const RouteMatchList& top = config.pushed.empty() ? config.base : config.pushed.back().matches;
    return top.matches.back().route->name;
  }
  const RouteMatchList& topMatches() {
    const auto& config = router().configuration();
    return config.pushed.empty() ? config.base : config.pushed.back().matches;
  }

  ProviderContainer container_;
};

TEST_F(AppRouterTest, StartsOnTheStartingScreenAndLandsOnTheChats) {
  EXPECT_EQ(router().location(), QStringLiteral("/starting?from=%2Fchats"));
  signIn();
  EXPECT_EQ(router().location(), QStringLiteral("/chats"));
  EXPECT_EQ(router().currentBranch(), 0);
}

TEST_F(AppRouterTest, ADeepLinkWaitsBehindTheGateAndOpensAfterSignIn) {
  router().go(QStringLiteral("/chats/42?q=a%20b"));
  // The whole location is encoded once more inside from, so ? becomes %3F and the % of %20 becomes
  // %25, giving %2520. Decoding from once gives back q=a%20b, and the space appears only when the
  // query itself is parsed.
  EXPECT_EQ(router().location(), QStringLiteral("/starting?from=%2Fchats%2F42%3Fq%3Da%2520b"));
  signIn();
  EXPECT_EQ(router().location(), QStringLiteral("/chats/42?q=a%20b"));
  EXPECT_EQ(topRouteName(), QStringLiteral("chat"));
  EXPECT_EQ(topMatches().queryParameters.value(QStringLiteral("q")), QStringLiteral("a b"));
}

TEST_F(AppRouterTest, AnUnsafeFromIsNeverFollowed) {
  // Decoded, the values are a path that starts with a host, a full URL, a gate screen and a path
  // under /dev.
  for (const char* link : {"/starting?from=%2F%2Fevil.example%2Fchats%2F1", "/starting?from=https%3A%2F%2Fevil.example",
                           "/starting?from=%2Fsign-in", "/starting?from=%2Fdev%2Fx"}) {
    // The pass before ended signed in; the gate has to go back to starting for the link to be held
    // on the starting screen.
    setGate(AppGate::starting());
    router().go(QString::fromUtf8(link));
    EXPECT_EQ(router().location(), QString::fromUtf8(link));
    signIn();
    EXPECT_EQ(router().location(), QStringLiteral("/chats")) << link;
  }
}

TEST_F(AppRouterTest, ThePushedScreenIsWhatTheLockRemembers) {
  signIn();
  auto pushed = router().push(AppRoutes::chat(QStringLiteral("42")));
  // push leaves location alone, since that is the base. currentLocationOf looks at the top screen,
  // and that is what from must hold when the lock closes.
  EXPECT_EQ(router().location(), QStringLiteral("/chats"));
  EXPECT_EQ(currentLocationOf(router()), QStringLiteral("/chats/42"));
  setGate(AppGate::signedIn());  // the same gate again changes nothing
  EXPECT_EQ(router().configuration().pushed.size(), 1u);

  // Attached after the repeated gate, so the count covers the lock alone: moving to the lock
  // screen and dropping the pushed one are announced together.
  QSignalSpy changes(&router(), &AppRouter::changed);
  setGate(AppGate::locked());
  EXPECT_EQ(router().location(), QStringLiteral("/locked?from=%2Fchats%2F42"));
  EXPECT_EQ(changes.count(), 1);
  // The pushed screen went away without a result.
  EXPECT_FALSE(waitForTask(std::move(pushed)).has_value());

  signIn();
  // The chat comes back as the base location instead of a pushed screen, with the chats page built
  // beneath it.
  EXPECT_EQ(router().location(), QStringLiteral("/chats/42"));
  EXPECT_EQ(router().rootPages().size(), 1u);     // the shell
  EXPECT_EQ(router().branchPages(0).size(), 2u);  // chats, then the chat
}

TEST_F(AppRouterTest, GateChangesMoveBetweenTheGateScreens) {
  // The steps run on one router, each from where the last one left it. The comparison is exact, so
  // it also shows that the approved phone does not reach the location.
  const std::pair<AppGate, const char*> steps[] = {
      {AppGate::signedOut(), "/sign-in"},
      {AppGate::pendingApproval(), "/pending"},
      {AppGate::signedOut(QStringLiteral("+85512345678")), "/sign-in"},
      {AppGate::mustChangePassword(), "/new-password"},
      {AppGate::blocked(BlockedReason::passwordReset()), "/blocked"},
      {AppGate::signedIn(), "/chats"},
      {AppGate::blocked(BlockedReason::accountDeleted()), "/blocked"},
  };
  for (const auto& [gate, location] : steps) {
    setGate(gate);
    EXPECT_EQ(router().location(), QString::fromUtf8(location)) << gate.toString().toStdString();
  }
}

TEST_F(AppRouterTest, RoutesMatchLiteralSegmentsBeforeIdentifiers) {
  signIn();
  // The number counts the nested matches: /chats/9/info/members is chats, chat, groupInfo,
  // groupMembers, so 4. The literals people and report add none of their own. In /chats/new/info
  // the new is read as a chat id, because the match goes through the chat route to its info page.
  const std::tuple<const char*, const char*, int> cases[] = {
      {"/chats/new", "newChat", 2},
      {"/chats/new-group/details", "newGroupDetails", 3},
      {"/chats/people/u1?chat=c9", "person", 2},
      {"/chats/a%2Fb", "chat", 2},
      {"/chats/new/info", "groupInfo", 3},
      {"/chats/9/info/members", "groupMembers", 4},
      {"/chats/9/report/m1", "reportMessage", 3},
      {"/settings/profile/delete/confirm", "settingsDeleteAccountConfirm", 4},
      {"/turn-on-notifications", "notificationPermission", 1},
  };
  for (const auto& [location, name, depth] : cases) {
    router().go(QString::fromUtf8(location));
    EXPECT_EQ(topRouteName(), QString::fromUtf8(name)) << location;
    EXPECT_EQ(static_cast<int>(topMatches().matches.size()), depth) << location;
  }
  router().go(QStringLiteral("/chats/a%2Fb"));
  // The path is split into segments before it is decoded, so %2F stays inside the id and becomes a
  // slash afterwards.
  EXPECT_EQ(topMatches().pathParameters.value(QStringLiteral("chatId")), QStringLiteral("a/b"));
  // Without a user id, "people" is a chat id like any other.
  router().go(QStringLiteral("/chats/people"));
  EXPECT_EQ(topRouteName(), QStringLiteral("chat"));
}

TEST_F(AppRouterTest, ThePersonRouteTakesItsChatFromTheQuery) {
  signIn();
  router().go(QStringLiteral("/chats/people/u1?chat=c9"));
  auto state = router().branchPages(0).back().state;
  EXPECT_EQ(state.pathParameter(QStringLiteral("userId")), QStringLiteral("u1"));
  EXPECT_EQ(state.nonEmptyQueryParameter(QStringLiteral("chat")), QStringLiteral("c9"));
  EXPECT_EQ(router().branchPages(0).back().route->screenKey(state), QStringLiteral("person.route.u1"));

  router().go(QStringLiteral("/chats/people/u1?chat="));
  // A chat parameter with nothing after the equals sign counts as absent.
  EXPECT_EQ(router().branchPages(0).back().state.nonEmptyQueryParameter(QStringLiteral("chat")), std::nullopt);
}

TEST_F(AppRouterTest, UnknownLocationsShowTheNotFoundPage) {
  signIn();
  for (const char* location : {"/nowhere", "/chats/1/unknown", "/settings/nothing", "/chats/people/u1/x"}) {
    router().go(QString::fromUtf8(location));
    // The page stands alone on the root navigator without the shell, which is why no branch is
    // current.
    ASSERT_EQ(router().rootPages().size(), 1u) << location;
    EXPECT_EQ(router().rootPages()[0].content, PageSpec::Content::notFound) << location;
    EXPECT_EQ(router().currentBranch(), std::nullopt);
  }
}

TEST_F(AppRouterTest, DesktopOnlyRedirectsOfTheTable) {
  signIn();
  router().go(AppRoutes::calls);
  EXPECT_EQ(router().location(), QStringLiteral("/chats"));
  for (const QString& location : {AppRoutes::settingsAppLock, AppRoutes::settingsCreatePin,
                                  AppRoutes::settingsChangePin, AppRoutes::settingsTurnOffAppLock}) {
    router().go(location);
    EXPECT_EQ(router().location(), QStringLiteral("/settings"));
  }
  // No call is present in this fixture, so the call screen gives way to the chats;
  // AppRouterWithCallTest covers the other case.
  router().go(AppRoutes::call);
  EXPECT_EQ(router().location(), QStringLiteral("/chats"));
}

class AppRouterWithCallTest : public AppRouterTest {
 protected:
  AppRouterWithCallTest() : AppRouterTest(withCall()) {}
  static std::vector<Override> withCall() {
    std::vector<Override> overrides;
    overrides.push_back(currentCallPresentProvider.overrideWithValue(true));
    return overrides;
  }
};

TEST_F(AppRouterWithCallTest, TheCallScreenShowsWhileThereIsACall) {
  signIn();
  router().go(AppRoutes::chat(QStringLiteral("1")));
  auto call = router().push(AppRoutes::call);
  EXPECT_EQ(topRouteName(), QStringLiteral("call"));
  // Over the shell, on the root navigator.
  ASSERT_EQ(router().rootPages().size(), 2u);
  EXPECT_EQ(router().rootPages()[1].kind, PageKind::plain);
  EXPECT_EQ(router().branchPages(0).size(), 2u);
}

struct ReportedMessage {
  QString id;
};

TEST_F(AppRouterTest, PushHandsTheExtraValueToTheRouteAndTheResultBack) {
  signIn();
  router().go(AppRoutes::chat(QStringLiteral("7")));
  auto report = router().push(AppRoutes::reportMessage(QStringLiteral("7"), QStringLiteral("m1")),
                              ReportedMessage{QStringLiteral("m1")});
  ASSERT_EQ(router().branchPages(0).size(), 3u);
  const RouteState state = router().branchPages(0).back().state;
  EXPECT_EQ(state.name, QStringLiteral("reportMessage"));
  ASSERT_NE(state.extraAs<ReportedMessage>(), nullptr);
  EXPECT_EQ(state.extraAs<ReportedMessage>()->id, QStringLiteral("m1"));
  EXPECT_EQ(state.pathParameter(QStringLiteral("messageId")), QStringLiteral("m1"));
  EXPECT_TRUE(router().canPop());

  // The popped value ends the task returned by push; a screen that a gate change takes away ends
  // it empty instead.
  router().pop(QStringLiteral("sent"));
  EXPECT_EQ(router().branchPages(0).size(), 2u);
  const std::any result = waitForTask(std::move(report));
  // The pointer form of any_cast gives null for another type, so the test stops here before the
  // value form would throw.
  ASSERT_NE(std::any_cast<QString>(&result), nullptr);
  EXPECT_EQ(std::any_cast<QString>(result), QStringLiteral("sent"));

  auto bare = router().push(AppRoutes::reportMessage(QStringLiteral("7"), QStringLiteral("m2")));
  EXPECT_EQ(router().branchPages(0).back().state.extraAs<ReportedMessage>(), nullptr);
}

TEST_F(AppRouterTest, PoppingADeclarativePageGoesToItsParent) {
  signIn();
  router().go(AppRoutes::groupMembers(QStringLiteral("9")));
  // Pages built by go pop to the parent route: members to info, info to chat 9, chat 9 to chats,
  // where nothing is left to pop.
  router().pop();
  EXPECT_EQ(router().location(), QStringLiteral("/chats/9/info"));
  router().pop();
  router().pop();
  EXPECT_EQ(router().location(), QStringLiteral("/chats"));
  EXPECT_FALSE(router().canPop());
}

TEST_F(AppRouterTest, EachBranchKeepsItsStackAcrossSwitches) {
  signIn();
  router().go(AppRoutes::groupInfo(QStringLiteral("5")));
  auto pushed = router().push(AppRoutes::pinned(QStringLiteral("5")));
  // A copy, kept to compare after the switch: chats, chat and groupInfo from go, then the pushed
  // pinned page.
  const auto chatsPages = router().branchPages(0);
  ASSERT_EQ(chatsPages.size(), 4u);

  router().go(AppRoutes::settingsTheme);
  EXPECT_EQ(router().currentBranch(), 2);
  EXPECT_EQ(router().branchPages(2).size(), 2u);
  // The chats branch is kept as it was left, pushed page included.
  EXPECT_EQ(router().branchPages(0).size(), 4u);

  router().goBranch(0);
  EXPECT_EQ(router().currentBranch(), 0);
  ASSERT_EQ(router().branchPages(0).size(), 4u);
  for (std::size_t i = 0; i < chatsPages.size(); ++i) EXPECT_EQ(router().branchPages(0)[i].key, chatsPages[i].key);
  EXPECT_EQ(currentLocationOf(router()), QStringLiteral("/chats/5/pinned"));

  router().goBranch(2);
  EXPECT_EQ(router().location(), QStringLiteral("/settings/theme"));
  // Passing true opens the branch on its first page instead of where it was left, here
  // /settings/theme.
  router().goBranch(2, true);
  EXPECT_EQ(router().location(), QStringLiteral("/settings"));
  // The calls branch is not part of the desktop: it leads to the chats.
  router().goBranch(1);
  EXPECT_EQ(router().location(), QStringLiteral("/chats"));
}

TEST_F(AppRouterTest, LeavingTheShellForgetsTheBranches) {
  signIn();
  router().go(AppRoutes::settingsTheme);
  router().go(AppRoutes::chat(QStringLiteral("1")));
  // Both branches hold a stack by now. The sign-in screen is outside the shell, so the stacks are
  // dropped and settings later opens on its first page.
  setGate(AppGate::signedOut());
  EXPECT_TRUE(router().branchPages(0).empty());
  EXPECT_TRUE(router().branchPages(2).empty());
  signIn();
  router().goBranch(2);
  EXPECT_EQ(router().location(), QStringLiteral("/settings"));
}

TEST(AppRouterRedirects, ALoopStopsAfterFiveRedirectsOnTheNotFoundPage) {
  LogCapture log;
  int calls = 0;
  // Sends every location to the next one, for ever.
  AppRouter router(
      appRouteTable({}),
      [&calls](const QString& location, const RouterConfiguration*) -> std::optional<QString> {
        if (!location.startsWith(QLatin1String("/loop/"))) return std::nullopt;
        ++calls;
        return QStringLiteral("/loop/%1").arg(location.mid(6).toInt() + 1);
      },
      QStringLiteral("/chats"));
  router.go(QStringLiteral("/loop/0"));
  // Five redirects lead from /loop/0 to /loop/5. The sixth call asks for /loop/6 and is refused,
  // so the location stays at /loop/5.
  EXPECT_EQ(calls, 6);
  EXPECT_EQ(router.location(), QStringLiteral("/loop/5"));
  EXPECT_EQ(router.rootPages().at(0).content, PageSpec::Content::notFound);
  EXPECT_TRUE(log.contains(QStringLiteral("talvio.router"), LogLevel::warning, QStringLiteral("too many redirects")));
}

TEST(AppRouterRedirects, FiveRedirectsInARowAreAllowed) {
  // /hop/0 -> /hop/1 -> ... -> /hop/4 -> /chats: five redirects.
  AppRouter router(
      appRouteTable({}),
      [](const QString& location, const RouterConfiguration*) -> std::optional<QString> {
        if (!location.startsWith(QLatin1String("/hop/"))) return std::nullopt;
        const int n = location.mid(5).toInt();
        return n == 4 ? QStringLiteral("/chats") : QStringLiteral("/hop/%1").arg(n + 1);
      },
      QStringLiteral("/chats"));
  router.go(QStringLiteral("/hop/0"));
  EXPECT_EQ(router.location(), QStringLiteral("/chats"));
  EXPECT_EQ(router.currentBranch(), 0);
}

TEST(AppRouterRedirects, RouteRedirectsCountTowardsTheLimit) {
  // The gate sends /settings to /calls, whose own redirect sends it back to /chats... and round again.
  AppRouter router(
      appRouteTable({}),
      [](const QString& location, const RouterConfiguration*) -> std::optional<QString> {
        // The callback answers /chats with /calls, and the route table answers /calls with /chats.
        // They take turns, so the redirects of both have to be counted together: the table's
        // third, the sixth in all, is refused.
        if (location == QLatin1String("/chats")) return QStringLiteral("/calls");
        return std::nullopt;
      },
      QStringLiteral("/settings"));
  router.go(QStringLiteral("/chats"));
  EXPECT_EQ(router.rootPages().at(0).content, PageSpec::Content::notFound);
}

}  // namespace
}  // namespace talvio
