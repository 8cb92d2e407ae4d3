// The chat list as a keyboard-only or screen-reader user meets it, over the dev
// backend's demo chats: one named stop per chat, arrows between chats, and the
// list as one stop of the Tab order.

#include "core/widgets/tl_chat_list_item.h"
#include "core/widgets/tl_virtual_list.h"
#include "features/chats/presentation/chat_list/chat_list_body.h"
#include "features/chats/presentation/chat_list/chat_list_row.h"
#include "features/chats/presentation/chat_list/chat_list_swipeable.h"
#include "features/chats/presentation/chats_home_screen.h"
#include "features/signed_in_screen_test.h"
#include "support/accessibility.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class ChatListAccessTest : public accounttest::SignedInScreenTest {
 protected:
  void SetUp() override {
    ChatListSwipeable::setReduceMotion(true);
    SignedInScreenTest::SetUp();
  }

  void TearDown() override {
    window_.reset();
    ChatListSwipeable::setReduceMotion(false);
    SignedInScreenTest::TearDown();
  }

  // A short window, so that the eight demo chats do not all fit.
  void open(int height = 420) {
    auto* home = new ChatsHomeScreen(
        *container, [this](const QString& location) { navigated_.append(location); }, newWindow(480, height));
    home->resize(window_->size());
    window_->show();
    QApplication::setActiveWindow(window_.get());
  }

  ChatListRow* row(const QString& id) const { return find<ChatListRow>(ChatListBody::rowKeyOf(id)); }
  TlVirtualList* list() const { return find<TlVirtualList>(QStringLiteral("chatList.list")); }
  // Presses Tab until a row of the list has the focus.
  bool tabIntoList(qsizetype most) {
    for (qsizetype i = 0; i <= most; ++i) {
      if (list()->isAncestorOf(QApplication::focusWidget())) return true;
      QWidget* focus = QApplication::focusWidget();
      QTest::keyClick(focus ? focus : window_.get(), Qt::Key_Tab);
    }
    return list()->isAncestorOf(QApplication::focusWidget());
  }

  QStringList navigated_;
};

TEST_F(ChatListAccessTest, EachChatIsOneNamedStopWithItsActions) {
  open(900);
  ASSERT_TRUE(until([&] { return row("chat-anna") && row("chat-anna")->item(); }));
  ChatListRow* anna = row("chat-anna");
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(anna);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->role(), QAccessible::Button);
  EXPECT_EQ(node->text(QAccessible::Name), anna->item()->accessibleLabel());
  EXPECT_TRUE(node->text(QAccessible::Name).startsWith("Anna")) << node->text(QAccessible::Name).toStdString();
  // The kit row inside is drawn, not a second stop.
  EXPECT_TRUE(node->state().focusable);
  EXPECT_EQ(anna->item()->focusPolicy(), Qt::NoFocus);
  const QStringList actions = node->actionInterface()->actionNames();
  EXPECT_TRUE(actions.contains(QAccessibleActionInterface::pressAction()));
  EXPECT_TRUE(actions.contains(QAccessibleActionInterface::showMenuAction()));
  EXPECT_GE(actions.size(), 4);  // press, menu, and the row's commands (pin, mute, ...)
  node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(navigated_, QStringList{"/chats/chat-anna"});

  EXPECT_EQ(unnamedFocusableNodes(window_.get()), QStringList());
}

TEST_F(ChatListAccessTest, TheListIsOneTabStopAndTheArrowsWalkItKeepingTheFocusedChatInView) {
  open();
  ASSERT_TRUE(until([&] { return row("chat-design") && row("chat-design")->item(); }));
  const QStringList keys = list()->keys();
  ASSERT_EQ(keys.size(), 8);

  // A whole Tab cycle visits the list once, on its first chat.
  const QStringList stops = tabStops(window_.get());
  EXPECT_EQ(stops.filter("chatList.row.").size(), 1) << stops.join(" | ").toStdString();
  EXPECT_LE(stops.size(), 6) << stops.join(" | ").toStdString();
  ASSERT_TRUE(tabIntoList(stops.size()));
  EXPECT_EQ(list()->keyOf(QApplication::focusWidget()), keys.front());

  // Down to the end: each step moves one chat and keeps it on screen.
  for (int i = 1; i < keys.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(list()->keyOf(focused), keys[i]);
    const QRect shown = list()->rowRect(keys[i]);
    EXPECT_GE(shown.top(), 0) << i;
    EXPECT_LE(shown.bottom(), list()->viewport()->height()) << i;
  }
  // Tab leaves the list and comes back to the chat the user was on.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_FALSE(list()->isAncestorOf(QApplication::focusWidget()));
  ASSERT_TRUE(tabIntoList(stops.size()));
  EXPECT_EQ(list()->keyOf(QApplication::focusWidget()), keys.back());
  // Shift+Tab from the list leaves it too, rather than landing on the list again.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_FALSE(list()->isAncestorOf(QApplication::focusWidget()));
  EXPECT_NE(QApplication::focusWidget(), list());
}

}  // namespace
}  // namespace talvio
