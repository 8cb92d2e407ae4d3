/*
 * Drives a RouterView, on its own or inside a TalvioApp, through gate changes and navigations and
 * checks which page is on top afterwards. Screens are replaced by a probe label that records the
 * route, the chat id and the gate it saw while being built, and routeOf reads the route back. The
 * view and the tests share one router through the fixture's container, so a call on router() or
 * setGate shows up in the view. The tests run no event loop between such a call and its check, so
 * the page has to be in place when the call returns.
 */
#include "core/router/router_view.h"
#include "core/di/di.h"
#include "core/router/app_router.h"
#include "core/router/app_router_provider.h"
#include "core/router/app_gate_state.h"
#include "core/router/app_routes.h"
#include "core/router/gate_driver.h"
#include "core/router/screen_registry.h"
#include "core/router/stateful_navigation_shell.h"
#include "core/widgets/tl_button.h"
#include "talvio_app.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using testing::drivenGateOverrides;
using testing::setSessionGate;

// A screen that tells which route built it and with which chat.
QWidget* probe(const ScreenRequest& request) {
  auto* label = new QLabel(request.state.pathParameter(QStringLiteral("chatId")));
  label->setObjectName(QStringLiteral("probe.") + request.state.name);
  // The route is kept in a property as well because the object name does not last: the tests find
  // the chat page under the name "chat.route.42", not "probe.chat".
  label->setProperty("route", request.state.name);
  // Gate screens read the gate while they are built, in the middle of a gate change.
  label->setProperty("gate", request.container.read(appGateProvider).toString());
  return label;
}

// Each name has to exist in the route table, or building a RouterView throws. The newChat route
// has to stay out of this list, since the not-found test relies on it having no screen.
std::shared_ptr<ScreenRegistry> probeRegistry() {
  auto registry = std::make_shared<ScreenRegistry>();
  for (const char* name :
       {"starting", "signIn", "locked", "blocked", "chats", "chat", "groupInfo", "settings", "settingsTheme"}) {
    registry->add(QString::fromUtf8(name), &probe);
  }
  return registry;
}

// Pages not built by the probe, such as the not-found page, lack the property and are told by
// their object name. A null page gives a readable text, so a comparison fails with a message
// instead of a crash.
QString routeOf(QWidget* page) {
  if (!page) return QStringLiteral("<none>");
  const QVariant route = page->property("route");
  return route.isValid() ? route.toString() : page->objectName();
}

class RouterViewTest : public ::testing::Test {
 protected:
  RouterViewTest() : container_(overrides(probeRegistry())) {}

  // Static because it runs while container_ is still being constructed, when no member of the
  // fixture can be used yet.
  static std::vector<Override> overrides(std::shared_ptr<ScreenRegistry> registry) {
    auto all = drivenGateOverrides();
    all.push_back(screenRegistryProvider.overrideWithValue(std::move(registry)));
    return all;
  }

  AppRouter& router() { return *container_.read(appRouterProvider); }
  void setGate(AppGate gate) { setSessionGate(container_, std::move(gate)); }

  // As a fixture member it outlives the apps and views that the test bodies create on the stack
  // and that are handed this container.
  ProviderContainer container_;
};

TEST_F(RouterViewTest, AGateChangeMovesTheWindowToTheGatesPage) {
  TalvioApp app(container_);
  RouterView& view = *app.routerView();
  app.show();
  EXPECT_EQ(routeOf(view.currentPage()), QStringLiteral("starting"));

  setGate(AppGate::signedIn());
  EXPECT_EQ(routeOf(view.currentPage()), QStringLiteral("chats"));
  ASSERT_NE(view.shell(), nullptr);

  router().go(AppRoutes::chat(QStringLiteral("42")));
  EXPECT_EQ(view.currentPage()->objectName(), QStringLiteral("chat.route.42"));
  EXPECT_EQ(qobject_cast<QLabel*>(view.currentPage())->text(), QStringLiteral("42"));

  // The chat is not forgotten behind the lock: the redirect carries it as
  // "/locked?from=%2Fchats%2F42", and the return to the signed-in gate below leads back to chat
  // 42. Gate pages stand outside the shell, so there is none meanwhile.
  setGate(AppGate::locked());
  EXPECT_EQ(routeOf(view.currentPage()), QStringLiteral("locked"));
  EXPECT_EQ(view.shell(), nullptr);

  setGate(AppGate::signedIn());
  EXPECT_EQ(view.currentPage()->objectName(), QStringLiteral("chat.route.42"));

  setGate(AppGate::blocked(BlockedReason::suspended()));
  EXPECT_EQ(routeOf(view.currentPage()), QStringLiteral("blocked"));
  // The page is built during the gate change, and a read at that moment has to give the new gate,
  // with its reason, not the signed-in one being left.
  EXPECT_EQ(view.currentPage()->property("gate").toString(),
            QStringLiteral("AppGate.blocked(BlockedReason.suspended())"));
  setGate(AppGate::signedOut());
  EXPECT_EQ(routeOf(view.currentPage()), QStringLiteral("signIn"));
}

TEST_F(RouterViewTest, BranchPagesSurviveASwitchToAnotherBranch) {
  setGate(AppGate::signedIn());
  RouterView view(container_.read(appRouterProvider), container_, container_.read(screenRegistryProvider));
  view.resize(1000, 700);
  view.show();

  router().go(AppRoutes::groupInfo(QStringLiteral("5")));
  QWidget* info = view.currentPage();
  QWidget* chat = view.shell()->branchNavigator(0)->pageFor(QStringLiteral("/chats/5"));
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(routeOf(info), QStringLiteral("groupInfo"));
  // The branch stacks one page per level of the location: "/chats", "/chats/5" and
  // "/chats/5/info".
  EXPECT_EQ(view.shell()->branchNavigator(0)->pageCount(), 3);

  view.shell()->goBranch(2);
  EXPECT_EQ(view.shell()->currentIndex(), 2);
  EXPECT_EQ(routeOf(view.currentPage()), QStringLiteral("settings"));
  EXPECT_EQ(view.shell()->locationPath(), QStringLiteral("/settings"));

  view.shell()->goBranch(0);
  // Comparing pointers shows that the very same widget came back; a rebuilt page would have the
  // same route but would have lost its state.
  EXPECT_EQ(view.currentPage(), info);
  EXPECT_EQ(view.shell()->branchNavigator(0)->pageFor(QStringLiteral("/chats/5")), chat);

  // Going back keeps the page beneath as it was.
  router().pop();
  EXPECT_EQ(view.currentPage(), chat);
}

TEST_F(RouterViewTest, ARouteWithoutItsScreenShowsTheNotFoundPage) {
  setGate(AppGate::signedIn());
  TalvioApp app(container_);
  RouterView& view = *app.routerView();
  app.show();

  router().go(AppRoutes::newChat);  // a route whose screen is not registered
  ASSERT_EQ(view.currentPage()->objectName(), QStringLiteral("router.notFound"));
  auto* title = view.currentPage()->findChild<QLabel*>(QStringLiteral("router.notFound.title"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), QStringLiteral("Page not found"));
  auto* body = view.currentPage()->findChild<QLabel*>(QStringLiteral("router.notFound.body"));
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->text(), QStringLiteral("This page does not exist or is no longer available."));

  // Here no route matches at all, unlike newChat above, which is a known route lacking only its
  // screen. The page then stands without a shell, so its own button has to offer the way back.
  router().go(QStringLiteral("/no/such/page"));
  ASSERT_EQ(view.currentPage()->objectName(), QStringLiteral("router.notFound"));
  EXPECT_EQ(view.shell(), nullptr);
  auto* back = view.currentPage()->findChild<TlButton*>(QStringLiteral("router.notFound.back"));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->label(), QStringLiteral("Back to chats"));
  EXPECT_EQ(back->variant(), TlButtonVariant::primary);
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_EQ(router().location(), QStringLiteral("/chats"));
  EXPECT_EQ(routeOf(view.currentPage()), QStringLiteral("chats"));
}

TEST_F(RouterViewTest, ARegisteredShellFrameHoldsTheBranches) {
  auto registry = probeRegistry();
  // The frame has to put the shell into its own layout, which also makes it the shell's parent.
  // The view then hosts the returned frame, and shell() still has to find the shell inside it.
  registry->setShell([](StatefulNavigationShell& shell, ProviderContainer&) -> QWidget* {
    auto* frame = new QWidget;
    frame->setObjectName(QStringLiteral("test.shellFrame"));
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(&shell);
    return frame;
  });
  setGate(AppGate::signedIn());
  // The registry is passed in directly, so the frame is used although the container still holds
  // the fixture's registry without one.
  RouterView view(container_.read(appRouterProvider), container_, registry);
  auto* frame = view.findChild<QWidget*>(QStringLiteral("test.shellFrame"));
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(view.shell(), nullptr);
  EXPECT_TRUE(frame->isAncestorOf(view.shell()));
  EXPECT_EQ(routeOf(view.currentPage()), QStringLiteral("chats"));
}

TEST_F(RouterViewTest, RegistrationMistakesAreReportedWhenTheViewIsBuilt) {
  auto unknown = std::make_shared<ScreenRegistry>();
  unknown->add(QStringLiteral("chatt"), &probe);
  EXPECT_THROW(RouterView(container_.read(appRouterProvider), container_, unknown), std::logic_error);

  auto twice = std::make_shared<ScreenRegistry>();
  twice->add(QStringLiteral("chat"), &probe);
  // Adding a name twice does not throw here; the duplicate only comes out when a view is built
  // with the registry, just like the unknown name "chatt" above.
  twice->add(QStringLiteral("chat"), &probe);
  EXPECT_THROW(RouterView(container_.read(appRouterProvider), container_, twice), std::logic_error);

  // The application's own registry is consistent with the table.
  EXPECT_NO_THROW(ScreenRegistry::app().check(router().table()));
}

}  // namespace
}  // namespace talvio
