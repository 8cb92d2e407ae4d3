// The profile screen over the dev backend's record of the demo user.

#include "core/router/app_route_table.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_list_row.h"
#include "core/widgets/tl_modal_route.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_text_field.h"
#include "features/account/presentation/change_password_dialog.h"
#include "features/account/presentation/change_password_form.h"
#include "features/account/presentation/change_password_screen.h"
#include "features/account/presentation/my_profile_screen.h"
#include "features/account/signed_in_app.h"
#include "core/widgets/settings_page.h"

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// Searches the whole subtree, so a value is found wherever it sits inside its row. findChildren
// looks at descendants, so text held by the passed widget itself is not in the list.
QStringList textsOf(const QWidget* widget) {
  QStringList texts;
  for (const TlText* text : widget->findChildren<TlText*>()) texts << text->text();
  return texts;
}

// Each test starts signed in but with no screen open, because the width, the router and the
// actions differ from test to test.
class MyProfileScreenTest : public accounttest::SignedInApp {
 protected:
  void SetUp() override {
    SignedInApp::SetUp();
    // A return inside the base SetUp does not end this one. After a skip there the controller is
    // still unset, and signIn() would dereference it.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(signIn());
  }

  // Returns once the loaded details exist, so callers can look up rows at once. On a timeout the
  // EXPECT records the failure and the screen is still returned. The caller owns the screen, which
  // goes away with the test body, before the fixture's window and router.
  std::unique_ptr<MyProfileScreen> open(int width, AppRouter* router, bool actions) {
    auto screen = std::make_unique<MyProfileScreen>(*container, router, actions, &window);
    // The window is sized first because the screen copies its size from it. The width decides the
    // layout: at 400 the password entry is a TlListRow, at 1000 a TlButton.
    window.resize(width, 700);
    screen->resize(window.size());
    screen->show();
    EXPECT_TRUE(processEventsUntil([&] { return screen->findChild<QWidget*>(QStringLiteral("profile.details")); },
                                   std::chrono::seconds(15)));
    return screen;
  }

  // The banner counts as shown when the widget exists; its visibility is not looked at.
  bool bannerShown(MyProfileScreen& screen) {
    return screen.findChild<QWidget*>(QStringLiteral("profile.passwordChanged")) != nullptr;
  }

  AppRouter router{appRouteTable([] { return false; }),
                   [](const QString&, const RouterConfiguration*) { return std::optional<QString>(); },
                   AppRoutes::settingsProfile};
};

TEST_F(MyProfileScreenTest, ShowsTheSignedInUserWithoutActionsInsideAPersonProfile) {
  auto screen = open(1000, nullptr, false);
  EXPECT_EQ(screen->page()->objectName(), QStringLiteral("settings.page.profile"));
  auto* name = screen->findChild<QWidget*>(QStringLiteral("profile.name"));
  auto* phone = screen->findChild<QWidget*>(QStringLiteral("profile.phone"));
  auto* job = screen->findChild<QWidget*>(QStringLiteral("profile.jobTitle"));
  // Stops here on a missing row, since textsOf would dereference the null pointer.
  ASSERT_TRUE(name && phone && job);
  EXPECT_TRUE(textsOf(name).contains(QStringLiteral("Alex Morgan")));
  // Stored as +85512345678, shown in national form.
  EXPECT_TRUE(textsOf(phone).contains(QStringLiteral("012 345 678"))) << textsOf(phone).join(u'|').toStdString();
  EXPECT_TRUE(textsOf(job).contains(QStringLiteral("Product designer")));
  // Looked up as plain QWidget, so neither the row form nor the button form of an action can slip
  // through.
  EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("profile.changePassword")), nullptr);
  EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("profile.signOut")), nullptr);
  EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("profile.deleteAccount")), nullptr);
}

TEST_F(MyProfileScreenTest, ThePageConfirmsOnlyAChangeThatWentThrough) {
  auto screen = open(400, &router, true);
  auto* row = screen->findChild<TlListRow*>(QStringLiteral("profile.changePassword"));
  ASSERT_NE(row, nullptr);
  ASSERT_NE(screen->findChild<TlButton*>(QStringLiteral("profile.deleteAccount")), nullptr);
  QTest::mouseClick(row, Qt::LeftButton);
  // Checked without running events first, so the click itself has to change the location.
  ASSERT_EQ(currentLocationOf(router), AppRoutes::settingsChangePassword);

  // What the router shows for the pushed route.
  ChangePasswordScreen page(*container, router);
  // The current password has to be the one the demo user signed in with, or the backend would have
  // no reason to accept the change.
  page.form()->currentField()->setText(demoPassword);
  page.form()->newField()->setText(QStringLiteral("brand-new-1"));
  page.form()->confirmField()->setText(QStringLiteral("brand-new-1"));
  page.form()->submit();
  // The page was given the container and the router but not the screen, so the banner has to
  // appear without a direct call from the page.
  ASSERT_TRUE(processEventsUntil([&] { return bannerShown(*screen); }, std::chrono::seconds(15)));
  // Nothing in the test navigates back; a successful change has to leave the password route by
  // itself.
  EXPECT_EQ(currentLocationOf(router), AppRoutes::settingsProfile);
}

TEST_F(MyProfileScreenTest, ACancelledDialogShowsNoConfirmation) {
  auto screen = open(1000, &router, true);
  auto* change = screen->findChild<TlButton*>(QStringLiteral("profile.changePassword"));
  ASSERT_NE(change, nullptr);
  ASSERT_NE(screen->findChild<TlButton*>(QStringLiteral("profile.signOut")), nullptr);
  ASSERT_NE(screen->findChild<QWidget*>(QStringLiteral("profile.deleteAccountRow")), nullptr);
  QTest::mouseClick(change, Qt::LeftButton);
  // At this width the click opens a dialog under the window, not under the screen, so the search
  // starts at the window.
  auto* dialog = window.findChild<ChangePasswordDialog*>();
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(dialog->findChild<TlButton*>(QStringLiteral("changePassword.cancel")), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return window.findChild<ChangePasswordDialog*>() == nullptr; }));
  // One more round of events lets work posted while the dialog closed run, so a banner that comes
  // late is still caught by the check below.
  QCoreApplication::processEvents();
  EXPECT_FALSE(bannerShown(*screen));
}

}  // namespace
}  // namespace talvio
