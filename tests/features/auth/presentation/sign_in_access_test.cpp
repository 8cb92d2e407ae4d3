// The way in for a keyboard-only or screen-reader user, with the whole app over
// the dev backend: sign-in starts in the username field, a wrong password is
// the password field's error and is read out, the chat list takes the focus
// once signed in, and the main screen has no unnamed stops.

#include "core/widgets/tl_text_field.h"
#include "core/widgets/tl_virtual_list.h"
#include "features/auth/auth_harness.h"
#include "features/auth/presentation/gate_app.h"
#include "support/accessibility.h"
#include "support/eventually.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using authtest::GateApp;

const QString kSignInAccessPhone = QStringLiteral("012 345 678");

class SignInAccessTest : public DevServerTest {
 protected:
  void SetUp() override {
    DevServerTest::SetUp();
    SKIP_WITHOUT_KEYRING();
    keyring_ = authtest::keyringForThisTest();
  }

  std::unique_ptr<GateApp> open() {
    auto app = std::make_unique<GateApp>(server(), keyring_, 1100);
    app->app->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(app->app.get()));
    return app;
  }

  static QWidget* focus() { return QApplication::focusWidget(); }

  std::shared_ptr<SecureStore> keyring_;
};

TEST_F(SignInAccessTest, SignInStartsInTheUsernameAndAWrongPasswordIsThePasswordsError) {
  auto app = open();
  ASSERT_NE(app->waitFor(QStringLiteral("gate.signIn")), nullptr);
  auto* phone = app->shown<TlTextField>(QStringLiteral("signIn.phone"));
  auto* password = app->shown<TlTextField>(QStringLiteral("signIn.password"));
  ASSERT_TRUE(phone && password);
  EXPECT_EVENTUALLY(focus() == phone->editor());
  // The focused editors speak their labels.
  EXPECT_FALSE(accessibleNameOf(phone->editor()).isEmpty());
  EXPECT_FALSE(accessibleNameOf(password->editor()).isEmpty());
  EXPECT_EQ(unnamedFocusableNodes(app->app.get()), QStringList());

  QTest::keyClicks(phone->editor(), kSignInAccessPhone);
  QTest::keyClick(phone->editor(), Qt::Key_Tab);
  ASSERT_EQ(focus(), password->editor());
  QTest::keyClicks(password->editor(), "not-the-password");
  QTest::keyClick(password->editor(), Qt::Key_Return);
  ASSERT_EVENTUALLY(!password->editor()->accessibleDescription().isEmpty());
  EXPECT_EQ(focus(), password->editor());
  const QString error = password->editor()->accessibleDescription();
  EXPECT_EQ(lastAnnouncement(app->app.get()), error);
}

TEST_F(SignInAccessTest, SignedInTheChatListHasTheFocusAndEveryStopIsNamed) {
  auto app = open();
  ASSERT_NE(app->waitFor(QStringLiteral("gate.signIn")), nullptr);
  app->signIn(kSignInAccessPhone, QStringLiteral("talvio-demo"));
  ASSERT_TRUE(processEventsUntil(
      [&] {
        auto* list = app->app->findChild<TlVirtualList*>(QStringLiteral("chatList.list"));
        return list && list->isVisible() && list->isAncestorOf(focus());
      },
      std::chrono::seconds(20)))
      << (focus() ? focus()->objectName().toStdString() : "no focus");
  EXPECT_EQ(unnamedFocusableNodes(app->app.get()), QStringList());

  // The side menu keeps Tab to itself while open.
  auto* menuButton = app->app->findChild<QWidget*>(QStringLiteral("shell.desktop.menu"));
  ASSERT_NE(menuButton, nullptr);
  menuButton->setFocus();
  QTest::keyClick(menuButton, Qt::Key_Return);
  auto* panel = app->app->findChild<QWidget*>(QStringLiteral("shell.desktop.menuPanel"));
  ASSERT_TRUE(processEventsUntil([&] { return panel && panel->isVisible(); }, std::chrono::seconds(5)));
  EXPECT_EQ(unnamedFocusableNodes(app->app.get()), QStringList());
  for (const QString& stop : tabStops(app->app.get(), 20)) {
    EXPECT_TRUE(stop.startsWith("shell.menu.")) << stop.toStdString();
  }
  QTest::keyClick(focus(), Qt::Key_Escape);
  EXPECT_FALSE(panel->isVisible());
  EXPECT_EQ(focus(), menuButton);
}

}  // namespace
}  // namespace talvio
