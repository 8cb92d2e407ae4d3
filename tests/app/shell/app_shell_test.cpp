// The signed-in frame over the dev backend: signing in lands in the shell, the
// branches keep their stacks, and the layout follows the window's width.

#include "app/shell/app_shell.h"
#include "app/shell/desktop_shell.h"
#include "app/shell/phone_nav_bar.h"
#include "core/router/app_branch.h"
#include "core/router/app_router.h"
#include "core/router/app_router_provider.h"
#include "core/router/app_routes.h"
#include "core/router/not_found_screen.h"
#include "core/router/router_view.h"
#include "core/router/stateful_navigation_shell.h"
#include "features/account/signed_in_app.h"
#include "features/chats/application/chat_list_providers.h"
#include "features/chats/presentation/chat_list/chat_list_body.h"
#include "features/chats/presentation/chat_list/chat_list_row.h"
#include "features/settings/presentation/desktop_settings_nav.h"
#include "core/widgets/nav_item.h"
#include "support/eventually.h"
#include "talvio_app.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// Signs in through the whole app widget before a test, in a window wide enough for two panes, so
// the tests start on the chats location with a shell. The helpers look things up again on every
// call, since navigation and resizing can replace widgets.
class AppShellTest : public accounttest::SignedInApp {
 protected:
  void SetUp() override {
    SignedInApp::SetUp();
    // A return or failed assertion in the base SetUp() leaves just that function, so the outcome
    // has to be checked here before the container is used.
    if (IsSkipped() || HasFatalFailure()) return;
    app = std::make_unique<TalvioApp>(*container);
    app->resize(1100, 720);
    app->show();
    ASSERT_TRUE(signIn());
    // The shell may appear after signIn() returns, hence the wait; a test that ran without it
    // could dereference a null shell().
    ASSERT_TRUE(processEventsUntil([&] { return shell() != nullptr; }, std::chrono::seconds(15)));
  }

  void TearDown() override {
    // The app uses the container it was built on, so it goes before the base class tears down.
    // After an early return from SetUp() it is null and reset() does nothing.
    app.reset();
    SignedInApp::TearDown();
  }

  AppRouter& router() { return app->routerView()->router(); }
  StatefulNavigationShell* shell() { return app->routerView()->shell(); }
  AppShell* frame() { return app->findChild<AppShell*>(); }
  QWidget* page() { return app->routerView()->currentPage(); }

  // Waits for the width to arrive, then runs events once more for work the resize queued. The
  // switch of layout may still come later, so callers poll for it.
  void resizeTo(int width) {
    app->resize(width, 720);
    processEventsUntil([&] { return app->width() == width; });
    QCoreApplication::processEvents();
  }

  std::unique_ptr<TalvioApp> app;
};

TEST_F(AppShellTest, SigningInLandsInTheShellNotOnTheMissingPage) {
  EXPECT_EQ(router().location(), AppRoutes::chats);
  ASSERT_NE(frame(), nullptr);
  EXPECT_EQ(app->findChild<NotFoundScreen*>(), nullptr);
  ASSERT_NE(page(), nullptr);
  EXPECT_EQ(page()->objectName(), QStringLiteral("chats.home"));
  // Wide: the list pane beside the branch, with the way to the menu.
  EXPECT_NE(frame()->desktop(), nullptr);
  EXPECT_NE(app->findChild<QWidget*>(QStringLiteral("shell.desktop.listPane")), nullptr);
  EXPECT_NE(app->findChild<QWidget*>(QStringLiteral("shell.desktop.menu")), nullptr);
}

TEST_F(AppShellTest, EachBranchKeepsItsStackAcrossSwitches) {
  router().go(AppRoutes::settingsDevices);
  QWidget* devices = page();
  ASSERT_NE(devices, nullptr);
  // A page carries its location as a property. The pointer is kept too, since an equal location
  // alone would not show that the same page came back.
  const QString devicesKey = devices->property(NavigatorView::pageKeyProperty).toString();
  EXPECT_EQ(devicesKey, AppRoutes::settingsDevices);

  shell()->goBranch(AppBranch::chats);
  EXPECT_EQ(router().location(), AppRoutes::chats);
  EXPECT_NE(app->findChild<QWidget*>(QStringLiteral("shell.desktop.chatsPane")), nullptr);

  shell()->goBranch(AppBranch::settings);
  EXPECT_EQ(router().location(), AppRoutes::settingsDevices);
  EXPECT_EQ(page(), devices) << "the settings branch came back with a new page";
  // The navigation beside it follows the location.
  auto* nav = app->findChild<DesktopSettingsNav*>();
  ASSERT_NE(nav, nullptr);
  ASSERT_NE(nav->item(QStringLiteral("settings.nav.devices")), nullptr);
  EXPECT_TRUE(nav->item(QStringLiteral("settings.nav.devices"))->params().selected);
  EXPECT_FALSE(nav->item(QStringLiteral("settings.nav.profile"))->params().selected);
  EXPECT_EQ(nav->item(QStringLiteral("settings.nav.appLock")), nullptr) << "no app lock on the desktop";

  // Going to the branch that is shown returns it to its root.
  shell()->goBranch(AppBranch::settings, true);
  EXPECT_EQ(router().location(), AppRoutes::settings);
}

TEST_F(AppShellTest, TheLayoutFollowsTheWidthClassAndKeepsThePages) {
  router().go(AppRoutes::settingsTheme);
  // Kept to show that the same widget survives the change from two panes to one.
  QWidget* theme = page();
  ASSERT_NE(theme, nullptr);

  resizeTo(700);  // medium: one pane
  ASSERT_TRUE(processEventsUntil([&] { return frame()->desktop() == nullptr; }));
  EXPECT_EQ(app->findChild<QWidget*>(QStringLiteral("shell.desktop.listPane")), nullptr);
  EXPECT_EQ(page(), theme);

  router().go(AppRoutes::settings);
  // Searched under the page and not under the app, so the bar must belong to the settings home
  // itself.
  auto* bar = page()->findChild<PhoneNavBar*>();
  ASSERT_NE(bar, nullptr) << "the narrow settings home carries the phone bar";
  EXPECT_TRUE(bar->item(QStringLiteral("shell.nav.settings"))->params().selected);
  EXPECT_NE(bar->item(QStringLiteral("shell.nav.calls")), nullptr) << "the backend offers calls";
  EXPECT_NE(page()->findChild<QWidget*>(QStringLiteral("settings.row.theme")), nullptr);

  QTest::mouseClick(bar->item(QStringLiteral("shell.nav.chats")), Qt::LeftButton);
  EXPECT_EQ(router().location(), AppRoutes::chats);

  resizeTo(1000);  // expanded again
  ASSERT_TRUE(processEventsUntil([&] { return frame()->desktop() != nullptr; }));
  // The settings branch was at its root when the tap on the chats entry left it, so returning
  // lands on the settings home and not on the theme page opened first.
  shell()->goBranch(AppBranch::settings);
  EXPECT_EQ(router().location(), AppRoutes::settings);
  // In two panes the settings home is the profile page.
  EXPECT_TRUE(processEventsUntil(
      [&] { return page()->findChild<QWidget*>(QStringLiteral("settings.page.profile")) != nullptr; }));
}

TEST_F(AppShellTest, TheDesktopListMarksTheChatOpenBesideIt) {
  // The list body is looked up on each call; null stands for a missing list or row.
  auto row = [&](const char* chatId) -> ChatListRow* {
    auto* body = app->findChild<ChatListBody*>();
    return body ? body->rowOf(QString::fromLatin1(chatId)) : nullptr;
  };
  auto selected = [&](const char* chatId) { return row(chatId) && row(chatId)->selected(); };
  // Waiting for both rows matters: selected() is false for a missing row too, so the check that
  // follows would pass on an empty list.
  ASSERT_EVENTUALLY(row("chat-anna") && row("chat-design"));
  EXPECT_FALSE(selected("chat-anna"));
  router().go(AppRoutes::chat(QStringLiteral("chat-anna")));
  EXPECT_EVENTUALLY(selected("chat-anna"));
  router().go(AppRoutes::chat(QStringLiteral("chat-design")));
  EXPECT_EVENTUALLY(selected("chat-design") && !selected("chat-anna"));
  router().go(AppRoutes::chats);
  EXPECT_EVENTUALLY(!selected("chat-design"));
}

TEST_F(AppShellTest, WhileSearchingTheListHeaderOffersCloseSearchInsteadOfMenuAndNewChat) {
  // A widget that does not exist and one that is hidden both count as not shown.
  auto shownInHeader = [&](const char* key) {
    auto* widget = app->findChild<QWidget*>(QString::fromLatin1(key));
    return widget && widget->isVisible();
  };
  ASSERT_TRUE(shownInHeader("shell.desktop.menu"));
  EXPECT_FALSE(shownInHeader("search.close"));
  // The query is set at its provider, without typing, so the test covers how the header follows
  // the query and not the search field.
  container->read(chatListQueryProvider.notifier())->set(QStringLiteral("anna"));
  ASSERT_EVENTUALLY(shownInHeader("search.close"));
  EXPECT_FALSE(shownInHeader("shell.desktop.menu"));
  EXPECT_FALSE(shownInHeader("shell.desktop.newChat"));
  // Blanks are no search.
  container->read(chatListQueryProvider.notifier())->set(QStringLiteral("   "));
  ASSERT_EVENTUALLY(shownInHeader("shell.desktop.menu"));
  container->read(chatListQueryProvider.notifier())->set(QStringLiteral("anna"));
  ASSERT_EVENTUALLY(shownInHeader("search.close"));
  // Closing has to clear the query itself, not just swap the buttons; the header then returns
  // because the query is empty.
  QTest::mouseClick(app->findChild<QWidget*>(QStringLiteral("search.close")), Qt::LeftButton);
  EXPECT_EVENTUALLY(container->read(chatListQueryProvider).isEmpty());
  EXPECT_EVENTUALLY(shownInHeader("shell.desktop.menu") && shownInHeader("shell.desktop.newChat"));
}

TEST_F(AppShellTest, ASettingsSwitchKeepsTheFocusAndEscapeLeavesSettings) {
  router().go(AppRoutes::settingsNotifications);
  // While the page is rebuilt more than one widget may bear this name, so the one that is visible
  // and enabled is taken.
  auto sound = [&]() -> QWidget* {
    for (QWidget* row : app->findChildren<QWidget*>(QStringLiteral("notifications.sound"))) {
      if (row->isVisible() && row->isEnabled()) return row;
    }
    return nullptr;
  };
  ASSERT_EVENTUALLY(sound() != nullptr);
  QWidget* before = sound();
  before->setFocus(Qt::TabFocusReason);
  const bool was = QAccessible::queryAccessibleInterface(before)->state().checked;
  // Space toggles the focused switch. The rebuilt one is recognised by another address and the
  // opposite checked state; from here on `before` is compared but not dereferenced.
  QTest::keyClick(before, Qt::Key_Space);
  // The page is built again with the new value, and the switch has the focus there.
  ASSERT_EVENTUALLY(sound() && sound() != before &&
                    QAccessible::queryAccessibleInterface(sound())->state().checked != was);
  EXPECT_EQ(QApplication::focusWidget(), sound());

  // Escape is sent to the rebuilt switch, which holds the focus, so leaving settings must work
  // from inside a control.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_EVENTUALLY(shell()->currentIndex() == AppBranch::chats);
}

// The segment after /chats/ is the chat, decoded, so "a%20b" gives "a b", and a further /info is
// ignored. "new" and "new-group" are no chats; "people" is excluded just when another segment
// follows, so /chats/people alone reads as a chat id.
TEST(SelectedChat, ComesFromTheChatsPathOnly) {
  const std::vector<std::pair<QString, std::optional<QString>>> cases{
      {QStringLiteral("/chats"), std::nullopt},
      {QStringLiteral("/chats/abc"), QStringLiteral("abc")},
      {QStringLiteral("/chats/abc/info"), QStringLiteral("abc")},
      {QStringLiteral("/chats/new"), std::nullopt},
      {QStringLiteral("/chats/new-group"), std::nullopt},
      {QStringLiteral("/chats/people/u1"), std::nullopt},
      {QStringLiteral("/chats/people"), QStringLiteral("people")},
      {QStringLiteral("/settings/profile"), std::nullopt},
      {QStringLiteral("/chats/a%20b"), QStringLiteral("a b")},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(selectedChatOf(path), expected) << path.toStdString();
}

}  // namespace
}  // namespace talvio
