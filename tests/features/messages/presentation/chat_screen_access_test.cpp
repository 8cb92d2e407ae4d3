// A conversation held from the keyboard and heard through Qt's accessibility
// interfaces, over the dev backend's demo chat with Anna: named stops, the Tab
// order, reading and replying with the keys, searching, and what is read out.

#include "core/widgets/tl_composer.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_virtual_list.h"
#include "features/chats/application/chat_providers.h"
#include "features/messages/application/chat_search.h"
#include "features/messages/application/chat_thread.h"
#include "features/messages/application/conversation_state.h"
#include "features/conversation/presentation/chat_composer_view.h"
#include "features/messages/presentation/chat_screen_fixture.h"
#include "features/conversation/presentation/message_thread_view.h"
#include "features/messages/other_client.h"
#include "support/accessibility.h"
#include "support/eventually.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

const QString kChatScreenAccessAnna = QStringLiteral("chat-anna");

class ChatScreenAccessTest : public messagestest::ChatScreenFixture {
 protected:
  void openAnna() {
    openScreen(kChatScreenAccessAnna, 600);
    ASSERT_TRUE(until([&] { return thread(kChatScreenAccessAnna).loaded() && list(); }));
    // Rows name the other person once the chat itself has loaded.
    ASSERT_TRUE(until([&] {
      const auto* chat = container->read(openChatProvider(kChatScreenAccessAnna)).valueOrNull();
      return chat && chat->has_value();
    }));
    ASSERT_TRUE(until([&] { return !list()->realisedRows().empty(); }));
  }

  TlVirtualList* list() const { return window_->findChild<TlVirtualList*>("chat.thread." + kChatScreenAccessAnna); }
  QTextEdit* messageBox() const { return screen_->composer()->composer()->editor(); }
  static QWidget* focus() { return QApplication::focusWidget(); }
  QString focusedRowKey() const {
    QWidget* f = focus();
    return f && f->objectName().startsWith("chat.message.") ? f->objectName() : QString();
  }
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(focus() ? focus() : window_.get(), key, modifiers);
    QApplication::processEvents();
  }
};

TEST_F(ChatScreenAccessTest, EveryStopIsNamedAndTabVisitsTheThreadOnceAndTheMessageBox) {
  openAnna();
  EXPECT_EQ(unnamedFocusableNodes(window_.get()), QStringList());
  // The message box and its buttons are in the tree, with their names.
  EXPECT_EQ(accessibleNameOf(messageBox()), "Message");
  QAccessibleInterface* box = QAccessible::queryAccessibleInterface(messageBox());
  ASSERT_NE(box->parent(), nullptr);
  EXPECT_GE(box->parent()->indexOfChild(box), 0);

  const QStringList stops = tabStops(window_.get());
  const QString order = stops.join(" | ");
  // The thread is one stop; the message box and its buttons are stops of their own.
  EXPECT_EQ(stops.filter("chat.message.").size(), 1) << order.toStdString();
  EXPECT_TRUE(stops.contains("chat.composer.field")) << order.toStdString();
  if (window_->findChild<QWidget*>("chat.composer.stickers")->isVisible()) {
    EXPECT_TRUE(stops.contains("chat.composer.stickers")) << order.toStdString();
  }
  EXPECT_EQ(stops.size(), QSet<QString>(stops.begin(), stops.end()).size()) << order.toStdString();
}

TEST_F(ChatScreenAccessTest, AHeaderBuiltAgainKeepsTheKeyboardOnTheSameControl) {
  openAnna();
  // The header of now: one built before may still wait for its deletion.
  QPointer<QWidget> search = screen_->top()->findChild<QWidget*>("chat.header.search");
  ASSERT_NE(search, nullptr);
  search->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(focus(), search);
  // Any change the header shows builds it again: here the side pane's state.
  container->read(detailsPaneProvider.notifier())->toggle();
  ASSERT_TRUE(until([&] { return !search; }));
  ASSERT_NE(focus(), nullptr);
  EXPECT_EQ(focus()->objectName(), "chat.header.search");
  EXPECT_TRUE(focus()->isVisible());
}

TEST_F(ChatScreenAccessTest, ReadsTheNewestMessagesWithTheirSendersAndRepliesFromTheKeyboard) {
  openAnna();
  // Alt+M reaches the message box from anywhere.
  list()->setFocus(Qt::TabFocusReason);
  ASSERT_FALSE(focusedRowKey().isEmpty());
  press(Qt::Key_M, Qt::AltModifier);
  EXPECT_EQ(focus(), messageBox());

  // Into the thread: it starts on the newest message, and Up reads older ones.
  list()->setFocus(Qt::TabFocusReason);
  const QList<Message> messages = thread(kChatScreenAccessAnna).messages();
  ASSERT_GE(messages.size(), 2);
  EXPECT_EQ(focusedRowKey(), "chat.message." + messages[0].clientId);
  QStringList heard;
  for (int i = 0; i < 3 && i < messages.size(); ++i) {
    heard.append(accessibleNameOf(focus()));
    EXPECT_EQ(focusedRowKey(), "chat.message." + messages[i].clientId);
    const QRect shown = list()->rowRect(list()->keyOf(focus()));
    EXPECT_GE(shown.bottom(), 0);
    EXPECT_LE(shown.top(), list()->viewport()->height());
    press(Qt::Key_Up);
  }
  // Every label says who wrote it: Anna, or You.
  for (const QString& label : heard) {
    EXPECT_TRUE(label.startsWith("Anna") || label.startsWith("You, ")) << label.toStdString();
  }
  EXPECT_TRUE(heard.filter(QRegularExpression("^Anna")).size() >= 1) << heard.join(" / ").toStdString();

  // The menu key opens one menu at the message, on its first action; Enter replies.
  press(Qt::Key_Down);
  const QString target = focusedRowKey();
  ASSERT_FALSE(target.isEmpty());
  press(Qt::Key_Menu);
  ASSERT_TRUE(until([&] { return focus() && focus()->objectName() == "messageMenu.reply"; }))
      << (focus() ? focus()->objectName().toStdString() : "nothing");
  QWidget* menu = window_->findChild<QWidget*>("messageMenu.context");
  ASSERT_NE(menu, nullptr);
  press(Qt::Key_Escape);
  ASSERT_TRUE(until([&] { return window_->findChild<QWidget*>("messageMenu.context") == nullptr; }));
  EXPECT_EQ(focusedRowKey(), target);
  press(Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_TRUE(until([&] { return focus() && focus()->objectName() == "messageMenu.reply"; }));
  press(Qt::Key_Return);
  ASSERT_TRUE(until([&] { return focus() == messageBox(); }));
  EXPECT_TRUE(std::holds_alternative<ComposerReplying>(container->read(composerModeOfProvider(kChatScreenAccessAnna))));
  QTest::keyClicks(messageBox(), "On my way");
  press(Qt::Key_Return);
  ASSERT_TRUE(until([&] {
    const auto now = thread(kChatScreenAccessAnna).messages();
    return !now.isEmpty() && now.front().replyTo.has_value();
  }));
}

TEST_F(ChatScreenAccessTest, SearchOpensAndClosesFromTheKeyboardAndTheFocusComesBack) {
  openAnna();
  messageBox()->setFocus();
  press(Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(until([&] { return container->read(chatSearchProvider(kChatScreenAccessAnna)).isOpen; }));
  ASSERT_TRUE(until([&] { return focus() && focus()->isVisible() && !focus()->inherits("QTextEdit"); }));
  QTest::keyClicks(focus(), "release");
  // The match count is read out as it changes: a live region.
  auto* count = window_->findChild<TlText*>("chatSearch.count");
  ASSERT_NE(count, nullptr);
  EXPECT_TRUE(count->isLiveRegion());
  EXPECT_EVENTUALLY(accessibleNameOf(count).contains("match"));
  press(Qt::Key_Escape);
  ASSERT_TRUE(until([&] { return !container->read(chatSearchProvider(kChatScreenAccessAnna)).isOpen; }));
  EXPECT_TRUE(until([&] { return focus() == messageBox(); }));
}

TEST_F(ChatScreenAccessTest, ReadsOutWhichChatOpenedAndWhatArrives) {
  openAnna();
  EXPECT_EVENTUALLY(lastAnnouncement(window_.get()) == "Anna Keller");
  messagestest::OtherClient anna(server(), QStringLiteral("user-anna"));
  ASSERT_FALSE(anna.send(kChatScreenAccessAnna, "Are you there?").isEmpty());
  EXPECT_EVENTUALLY(lastAnnouncement(window_.get()).startsWith("Anna Keller, Are you there?, "));
  // One's own messages are not read out.
  messageBox()->setFocus();
  QTest::keyClicks(messageBox(), "Yes");
  press(Qt::Key_Return);
  ASSERT_TRUE(until([&] { return thread(kChatScreenAccessAnna).messages().front().status == MessageStatus::sent; }));
  EXPECT_TRUE(lastAnnouncement(window_.get()).startsWith("Anna Keller, Are you there?, ")) << lastAnnouncement(window_.get()).toStdString();
}

}  // namespace
}  // namespace talvio
