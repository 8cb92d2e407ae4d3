// The chat screen after the demo sign-in: the app's container over the dev
// backend, real widgets offscreen.

#include "shared/realtime/realtime_providers.h"
#include "shared/realtime/realtime_connection.h"
#include "shared/realtime/realtime_connection_manager.h"
#include "core/widgets/tl_avatar.h"
#include "core/widgets/tl_bubble_text.h"
#include "core/widgets/tl_composer.h"
#include "core/widgets/tl_composer_banner.h"
#include "core/widgets/tl_day_pill.h"
#include "core/utils/wait_for.h"
#include "core/widgets/tl_virtual_list.h"
#include "features/chats/application/chat_providers.h"
#include "features/devices/presentation/widgets/new_device_banner.h"
#include "features/messages/application/chat_search.h"
#include "features/messages/application/chat_thread.h"
#include "features/messages/application/conversation_state.h"
#include "features/messages/application/message_providers.h"
#include "features/messages/domain/message_repository.h"
#include "features/messages/data/outbox_sender.h"
#include "features/conversation/presentation/chat_composer_view.h"
#include "features/conversation/presentation/chat_header.h"
#include "features/messages/presentation/chat_screen_fixture.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_message_bubble.h"
#include "features/conversation/presentation/chat_screen.h"
#include "features/conversation/presentation/message_thread_view.h"
#include "features/signed_in_container.h"
#include "features/stickers/presentation/sticker_image.h"
#include "support/event_loop.h"
#include "support/eventually.h"
#include "features/messages/presentation/swipe_to_reply.h"
#include "support/ui_kit.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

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

// Rows are built for the window's width class: narrow windows reply by a
// swipe (each row wrapped for it), wide ones from the menu.
TEST_F(ChatScreenTest, RowsAreBuiltAgainWhenTheWindowChangesWidthClass) {
  open(kAnna, 1200);
  ASSERT_TRUE(until([&] { return bubbleTexts().contains("No rush if the release slips."); }));
  // Rows let go of wait for the event loop to delete them: only shown ones count.
  const auto swipeRows = [&] {
    int shown = 0;
    for (auto* swipe : window_->findChildren<SwipeToReply*>()) shown += swipe->isVisibleTo(window_.get()) ? 1 : 0;
    return shown;
  };
  EXPECT_EQ(swipeRows(), 0);
  window_->resize(420, 900);
  screen_->resize(window_->size());
  EXPECT_EVENTUALLY(swipeRows() > 0);
  // Each row is as tall as its content at the new width: a text that now takes
  // two lines is not cut.
  auto* list = window_->findChild<TlVirtualList*>(QStringLiteral("chat.thread.") + kAnna);
  ASSERT_NE(list, nullptr);
  EXPECT_EVENTUALLY([&] {
    for (QWidget* row : list->realisedRows()) {
      if (row->height() != row->heightForWidth(row->width())) return false;
    }
    return true;
  }());
  window_->resize(1200, 900);
  screen_->resize(window_->size());
  EXPECT_EVENTUALLY(swipeRows() == 0);
}

// A chat opened in a wide window and then narrowed shows the back arrow and
// leaves the banner host, keeping its thread; widened again, the reverse.
TEST_F(ChatScreenTest, TheHeaderFollowsTheWindowBetweenOneAndTwoPanes) {
  open(kAnna, 1200);
  ASSERT_TRUE(until([&] { return bubbleTexts().contains("No rush if the release slips."); }));
  auto* list = window_->findChild<TlVirtualList*>(QStringLiteral("chat.thread.") + kAnna);
  ASSERT_NE(list, nullptr);
  const auto hosted = [&] { return window_->findChild<WithNewDeviceBanner*>() != nullptr; };
  EXPECT_FALSE(shown(QStringLiteral("chat.header.back")));
  EXPECT_TRUE(hosted());
  window_->resize(420, 900);
  screen_->resize(window_->size());
  EXPECT_EVENTUALLY(shown(QStringLiteral("chat.header.back")));
  EXPECT_EVENTUALLY(!hosted());
  EXPECT_EQ(window_->findChild<TlVirtualList*>(QStringLiteral("chat.thread.") + kAnna), list);
  EXPECT_TRUE(list->isVisibleTo(window_.get()));
  window_->resize(1200, 900);
  screen_->resize(window_->size());
  EXPECT_EVENTUALLY(!shown(QStringLiteral("chat.header.back")));
  EXPECT_EVENTUALLY(hosted());
  EXPECT_EQ(window_->findChild<TlVirtualList*>(QStringLiteral("chat.thread.") + kAnna), list);
  EXPECT_EVENTUALLY(list->isVisibleTo(window_.get()));
}

// A window closed while the chat's search marks hits in the thread (a quit,
// a sign-out) takes the chat down without building rows into it.
TEST_F(ChatScreenTest, ClosingTheWindowDuringASearchEndsTheChatCleanly) {
  open(kAnna, 1200);
  ASSERT_TRUE(until([&] { return bubbleTexts().contains("No rush if the release slips."); }));
  container->read(chatSearchProvider(kAnna).notifier())->open(QStringLiteral("release"));
  ASSERT_TRUE(until([&] {
    for (auto* text : window_->findChildren<TlBubbleText*>()) {
      for (const TlBubbleSegment& segment : text->builtSegments()) {
        if (segment.highlighted) return true;
      }
    }
    return false;
  }));
  window_.reset();
  screen_ = nullptr;
  EXPECT_FALSE(container->read(chatSearchProvider(kAnna)).isOpen);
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

TEST_F(ChatScreenTest, TheStickerPanelStepsAsideWhileEditingAndClosesAfterASticker) {
  open(kAnna);
  ChatComposerView* composer = screen_->composer();
  ASSERT_TRUE(until([&] { return thread(kAnna).loaded() && !thread(kAnna).messages().isEmpty(); }));
  type("mine to edit");
  pressEnter();
  ASSERT_TRUE(until([&] { return thread(kAnna).messages().front().id.has_value(); }));
  const Message mine = thread(kAnna).messages().front();

  ASSERT_TRUE(composer->composer()->onStickers());
  composer->composer()->onStickers()();
  ASSERT_NE(composer->stickerPanel(), nullptr);
  // Editing: no stickers button, the open panel hidden; it comes back when the edit ends.
  screen_->edit(mine);
  EXPECT_FALSE(composer->composer()->onStickers());
  EXPECT_FALSE(composer->stickerPanel()->isVisible());
  container->read(composerModeOfProvider(kAnna).notifier())->clear();
  ASSERT_TRUE(composer->composer()->onStickers());
  EXPECT_TRUE(composer->stickerPanel()->isVisible());

  // A sticker sent closes the panel.
  StickerButton* sticker = nullptr;
  ASSERT_EVENTUALLY((sticker = window_->findChild<StickerButton*>(QStringLiteral("stickers.sticker.wave-hi"))));
  ASSERT_TRUE(sticker->accessiblePress());
  EXPECT_EQ(composer->stickerPanel(), nullptr);
  EXPECT_EVENTUALLY(thread(kAnna).messages().front().content.as<StickerContent>() != nullptr);
}

TEST_F(ChatScreenTest, DraftsComeBackWhenTheChatOpensAgain) {
  open(kAnna);
  type("half a thought");
  close();
  open(kAnna);
  EXPECT_EQ(screen_->composer()->document()->toPlainText(), "half a thought");
  EXPECT_EQ(container->read(chatDraftsProvider.notifier())->of(kAnna), "half a thought");
}

TEST_F(ChatScreenTest, OpeningAChatThatHoldsADraftSendsNoTyping) {
  auto typing = [&](const char* chatId, bool on) {
    int count = 0;
    for (const auto& event : server().clientEvents()) {
      if (event["event"] == "typing" && event["payload"]["chatId"] == chatId && event["payload"]["isTyping"] == on) {
        ++count;
      }
    }
    return count;
  };
  open(kAnna);
  // Typing before the realtime socket is up is dropped: wait until a marker sent through it arrives.
  auto socketUp = [&] {
    waitForTask(container->read(messageRepositoryProvider)->setTyping(QStringLiteral("socket-up"), true));
    return typing("socket-up", true) > 0;
  };
  waitForTask(container->read(realtimeConnectionManagerProvider)->start());
  ASSERT_EVENTUALLY(socketUp());
  type("half a thought");
  // The user's own typing goes out, and stops with the chat.
  ASSERT_EVENTUALLY_EQ(typing("chat-anna", true), 1);
  close();
  ASSERT_EVENTUALLY_EQ(typing("chat-anna", false), 1);
  const int typedBefore = typing("chat-anna", true);

  open(kAnna);
  ASSERT_EQ(screen_->composer()->document()->toPlainText(), "half a thought");
  // A marker sent after the screen opened: whatever the screen sent on the same socket came first.
  waitForTask(container->read(messageRepositoryProvider)->setTyping(QStringLiteral("marker"), true));
  ASSERT_EVENTUALLY_EQ(typing("marker", true), 1);
  EXPECT_EQ(typing("chat-anna", true), typedBefore);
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

TEST_F(ChatScreenTest, TheMentionPickerShowsJobTitlesAndPresenceAndScrollsWithinItsBound) {
  open(kDesign);
  window_->resize(600, 300);  // 40 % of it is less than the three rows need
  screen_->resize(window_->size());
  ASSERT_TRUE(until([&] { return thread(kDesign).loaded(); }));
  type("@");
  auto option = [&](const char* userId) {
    QWidget* picker = screen_->composer()->picker();
    return picker ? picker->findChild<QWidget*>(QStringLiteral("mention.option.") + userId) : nullptr;
  };
  auto dotOf = [&](const char* userId) { return option(userId)->findChild<TlAvatar*>()->showsDot(); };
  // Presence and job titles arrive after the names.
  ASSERT_EVENTUALLY(option("user-anna") && option("user-eva") && option("user-daniel") && dotOf("user-anna"));
  EXPECT_EQ(option("user-anna")->accessibleName(), "Anna Keller, Engineering manager");
  EXPECT_FALSE(dotOf("user-eva"));

  // The picker is built again as presence changes: look it up each time.
  auto picker = [&] { return qobject_cast<QScrollArea*>(screen_->composer()->picker()); };
  ASSERT_NE(picker(), nullptr);
  EXPECT_EQ(picker()->height(), 120);
  EXPECT_EVENTUALLY(picker() && picker()->verticalScrollBar()->maximum() > 0);
}

TEST_F(ChatScreenTest, AGroupsHeaderCountsWhoIsOnlineTheUserIncluded) {
  open(kDesign);
  // The screen builds its header again as the chat loads: look it up each time.
  auto subtitle = [&] {
    for (auto* header : window_->findChildren<ChatHeader*>()) {
      if (header->isVisibleTo(window_.get())) return header->subtitle();
    }
    return QString();
  };
  // The user, Anna and Daniel are online; Eva is not.
  ASSERT_EVENTUALLY_EQ(subtitle(), "4 members · 3 online");
  // Presence changes arrive over the realtime socket.
  const auto realtime = container->read(realtimeConnectionManagerProvider);
  waitForTask(realtime->start());  // a no-op where the screen's app started it
  ASSERT_EVENTUALLY(realtime->connection()->state() == RealtimeState::connected);
  server().control("POST", "/control/presence", {{"userId", "user-anna"}, {"isOnline", false}});
  EXPECT_EVENTUALLY_EQ(subtitle(), "4 members · 2 online");
}

TEST_F(ChatScreenTest, BesideTheChatListTheThreadSitsUnderTheNewDeviceBanner) {
  open(kAnna, 1300);
  auto* host = window_->findChild<WithNewDeviceBanner*>();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->child(), window_->findChild<MessageThreadView*>());
  open(kAnna, 600);
  EXPECT_EQ(window_->findChild<WithNewDeviceBanner*>(), nullptr);
}

TEST_F(ChatScreenTest, FindOpensTheSearchWhereverTheFocusIsInTheWindow) {
  open(kAnna);
  // A field beside the chat, as the chat list's search field is in the wide layout.
  auto* beside = new QLineEdit(window_.get());
  beside->show();
  beside->setFocus();
  ASSERT_EVENTUALLY(beside->hasFocus());
  QTest::keyClick(beside, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(screen_->searchOpen());
  QTest::keyClick(beside, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EVENTUALLY(screen_->searchOpen());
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
  // The message is tinted, not outlined: the brand tint fills in beside its bubble on screen.
  MessageThreadView* view = screen_->thread();
  QWidget* row = view->findChild<QWidget*>(QStringLiteral("chat.message.") + *view->highlighted());
  ASSERT_NE(row, nullptr);
  auto* bubble = row->findChild<TlMessageBubble*>();
  ASSERT_NE(bubble, nullptr);
  EXPECT_FALSE(bubble->config().highlighted);
  const QColor tint = TalvioColorsContext::colors(row).brand100;
  const auto besideBubble = [&] {
    const QPoint at = row->mapTo(window_.get(), QPoint(row->width() - 12, bubble->mapTo(row, bubble->rect().center()).y()));
    return window_->grab(QRect(at, QSize(1, 1))).toImage().pixelColor(0, 0);
  };
  ASSERT_TRUE(until([&] { return view->highlightLevel() == 1.0; }));
  EXPECT_EQ(besideBubble(), tint);
  // Then it fades away.
  ASSERT_TRUE(until([&] { return !view->highlighted() && view->highlightLevel() == 0.0; }));
  EXPECT_NE(besideBubble(), tint);
}

}  // namespace
}  // namespace talvio
