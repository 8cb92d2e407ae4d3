// The chat screen after the demo sign-in: the app's container over the dev
// backend, real widgets offscreen.

#include "core/widgets/tl_bubble_text.h"
#include "core/widgets/tl_composer.h"
#include "core/widgets/tl_composer_banner.h"
#include "core/widgets/tl_day_pill.h"
#include "core/widgets/tl_virtual_list.h"
#include "features/chats/application/chat_providers.h"
#include "features/messages/application/chat_thread.h"
#include "features/messages/application/conversation_state.h"
#include "features/messages/application/message_providers.h"
#include "features/messages/data/outbox_sender.h"
#include "features/messages/presentation/chat_composer_view.h"
#include "features/messages/presentation/chat_header.h"
#include "features/messages/presentation/chat_screen_fixture.h"
#include "features/messages/presentation/chat_screen.h"
#include "features/messages/presentation/message_thread_view.h"
#include "features/signed_in_container.h"
#include "support/event_loop.h"
#include "support/eventually.h"
#include "support/ui_kit.h"

#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace talvio {
namespace {

using namespace std::chrono_literals;

const QString kAnna = QStringLiteral("chat-anna");
const QString kDesign = QStringLiteral("chat-design");

class ChatScreenTest : public messagestest::ChatScreenFixture {
 protected:
  ChatScreen* open(const QString& chatId, int width = 600) { return openScreen(chatId, width); }

  // Closes the screen, as leaving the chat does.
  void close() {
    window_.reset();
    screen_ = nullptr;
    processEventsUntil([] { return false; }, 50ms);
  }

  QStringList bubbleTexts() const {
    QStringList texts;
    for (auto* text : window_->findChildren<TlBubbleText*>()) texts << text->text();
    return texts;
  }

  void type(const QString& text) {
    QTextEdit* editor = screen_->composer()->composer()->editor();
    editor->setFocus();
    QTest::keyClicks(editor, text);
  }

  void pressEnter() { QTest::keyClick(screen_->composer()->composer()->editor(), Qt::Key_Return); }

  nlohmann::json serverMessages(const QString& chatId) {
    return server().control("GET", QStringLiteral("/control/messages/sent?chatId=") + chatId);
  }

};

TEST_F(ChatScreenTest, OpensASeededChatWithDaysDividerAndMarksItRead) {
  open(kAnna);
  ASSERT_TRUE(until([&] { return bubbleTexts().contains("No rush if the release slips."); }));
  EXPECT_TRUE(bubbleTexts().contains("Sure, after stand-up."));
  EXPECT_FALSE(window_->findChildren<TlDayPill*>().isEmpty());
  // The two unread messages from Anna sit under the divider.
  EXPECT_TRUE(until([&] { return window_->findChild<QWidget*>("chat.unreadDivider") != nullptr; }));
  EXPECT_EVENTUALLY(screen_->markReadRequests() >= 1);
  ASSERT_EVENTUALLY([&] {
    const auto chat = container->read(openChatProvider(kAnna)).valueOrNull();
    return chat && *chat && (*chat)->unreadCount == 0;
  }());
}

TEST_F(ChatScreenTest, SendsFromTheComposerAndTheMessageIsDelivered) {
  open(kAnna);
  ASSERT_TRUE(until([&] { return thread(kAnna).loaded(); }));
  const int before = int(thread(kAnna).messages().size());
  // Blank text cannot be sent.
  type("   ");
  EXPECT_FALSE(screen_->composer()->composer()->onSend());
  screen_->composer()->document()->clear();
  type("Shipping it today");
  pressEnter();
  ASSERT_TRUE(until([&] { return thread(kAnna).messages().size() == before + 1; }));
  EXPECT_TRUE(screen_->composer()->document()->toPlainText().isEmpty());
  ASSERT_TRUE(until([&] { return thread(kAnna).messages().front().status != MessageStatus::sending; }));
  EXPECT_EQ(thread(kAnna).messages().front().status, MessageStatus::sent);
  EXPECT_EQ(serverMessages(kAnna).size(), 1u);
  EXPECT_EQ(bubbleTexts().count("Shipping it today"), 1);
}

TEST_F(ChatScreenTest, ComposerKeepsToTheLengthLimit) {
  open(kAnna);
  ChatComposerView* composer = screen_->composer();
  ASSERT_NE(composer, nullptr);
  const QString nearly(3900, QLatin1Char('a'));
  composer->document()->setPlainText(nearly);
  EXPECT_TRUE(composer->composer()->onSend());
  composer->document()->setPlainText(QString(4096, QLatin1Char('b')));
  EXPECT_TRUE(composer->composer()->onSend());
  // Typing past the limit is refused by the field.
  QTextEdit* editor = composer->composer()->editor();
  editor->moveCursor(QTextCursor::End);
  editor->setFocus();
  QTest::keyClicks(editor, "cc");
  EXPECT_EQ(composer->document()->toPlainText().size(), 4096);
}

TEST_F(ChatScreenTest, RepliesAndEditsThroughTheComposer) {
  open(kAnna);
  ASSERT_TRUE(until([&] { return thread(kAnna).loaded() && !thread(kAnna).messages().isEmpty(); }));
  const Message last = thread(kAnna).messages().front();  // Anna's "No rush ..."
  type("draft before reply");
  screen_->reply(last);
  auto* banner = window_->findChild<TlComposerBanner*>("chat.composer.replyBanner");
  ASSERT_NE(banner, nullptr);
  screen_->composer()->document()->clear();
  type("Thanks!");
  pressEnter();
  ASSERT_TRUE(until([&] {
    const Message& newest = thread(kAnna).messages().front();
    return newest.replyTo.has_value() && newest.id.has_value();
  }));
  EXPECT_EQ(thread(kAnna).messages().front().replyTo->messageId, *last.id);
  EXPECT_EQ(window_->findChild<TlComposerBanner*>("chat.composer.replyBanner"), nullptr);

  // Editing puts the text in the field and the earlier draft back afterwards.
  type("unsent words");
  const Message mine = thread(kAnna).messages().front();
  screen_->edit(mine);
  EXPECT_EQ(screen_->composer()->document()->toPlainText(), "Thanks!");
  screen_->composer()->document()->setPlainText("Thanks a lot!");
  screen_->composer()->send();
  EXPECT_EQ(screen_->composer()->document()->toPlainText(), "unsent words");
  ASSERT_TRUE(until([&] {
    for (const Message& m : thread(kAnna).messages()) {
      if (m.id == mine.id && m.content == MessageContent(TextContent{"Thanks a lot!"})) return true;
    }
    return false;
  }));
}

TEST_F(ChatScreenTest, DraftsComeBackWhenTheChatOpensAgain) {
  open(kAnna);
  type("half a thought");
  close();
  open(kAnna);
  EXPECT_EQ(screen_->composer()->document()->toPlainText(), "half a thought");
  EXPECT_EQ(container->read(chatDraftsProvider.notifier())->of(kAnna), "half a thought");
}

TEST_F(ChatScreenTest, MentionsArePickedInsertedAndResolved) {
  open(kDesign);
  ASSERT_TRUE(until([&] { return thread(kDesign).loaded(); }));
  type("hi @");
  ASSERT_TRUE(until([&] { return screen_->composer()->pickerCandidates().contains("user-anna"); }));
  EXPECT_FALSE(screen_->composer()->pickerCandidates().contains("user-demo"));
  type("an");
  ASSERT_TRUE(until([&] { return screen_->composer()->pickerCandidates().value(0) == "user-anna"; }));
  QTest::keyClick(screen_->composer()->composer()->editor(), Qt::Key_Tab);
  const QString text = screen_->composer()->document()->toPlainText();
  ASSERT_TRUE(text.startsWith("hi @Anna")) << text.toStdString();
  EXPECT_TRUE(text.endsWith(' '));
  pressEnter();
  ASSERT_TRUE(until([&] {
    const Message& newest = thread(kDesign).messages().front();
    return newest.content.as<TextContent>() && newest.content.as<TextContent>()->text.startsWith("hi @Anna");
  }));
  EXPECT_EQ(thread(kDesign).messages().front().mentions, std::set<QString>{"user-anna"});
}

TEST_F(ChatScreenTest, ATappedMentionOpensTheProfileBesideTheChat) {
  open(kDesign, 1300);
  ASSERT_TRUE(until([&] { return thread(kDesign).loaded(); }));
  screen_->openPerson("user-anna");
  EXPECT_EQ(container->read(detailsPaneProvider).personIn(kDesign), QString("user-anna"));
  EXPECT_TRUE(until([&] { return window_->findChild<QWidget*>("detailsPane.person.user-anna") != nullptr; }));
}

TEST_F(ChatScreenTest, AJumpRevealsAnOldMessageAndHighlightsIt) {
  server().control("POST", QStringLiteral("/control/messages"), {{"chatId", "chat-anna"}, {"count", 120}});
  open(kAnna);
  ASSERT_TRUE(until([&] { return thread(kAnna).loaded(); }));
  container->read(chatJumpProvider(kAnna).notifier())->jumpTo(QStringLiteral("msg-chat-anna-10"));
  ASSERT_TRUE(until([&] { return screen_->thread()->highlighted().has_value(); }));
  bool held = false;
  for (const Message& m : thread(kAnna).messages()) held = held || m.id == QStringLiteral("msg-chat-anna-10");
  EXPECT_TRUE(held);
  EXPECT_EQ(container->read(chatJumpProvider(kAnna)), std::nullopt);
}

}  // namespace
}  // namespace talvio
