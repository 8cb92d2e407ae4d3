// What the thread paints, row by row: every message shows its whole text and
// its time, and every row is as tall as its bubble, in a narrow and a wide
// window, after a resize and after a restart from the store.

#include "core/widgets/tl_bubble_text.h"
#include "core/widgets/tl_message_bubble.h"
#include "core/widgets/tl_virtual_list.h"
#include "features/conversation/presentation/chat_composer_view.h"
#include "features/messages/presentation/chat_screen_fixture.h"
#include "features/messages/application/chat_search.h"
#include "features/conversation/presentation/message_thread_view.h"
#include "features/conversation/presentation/pinned/pinned_item.h"
#include "features/conversation/presentation/pinned/pinned_list.h"
#include "features/messages/other_client.h"
#include "support/eventually.h"
#include "support/painted_rows.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

const QString kPaintedChat = QStringLiteral("chat-anna");

const QString kParagraph = QStringLiteral(
    "This is an ordinary paragraph of a longer message that wraps over several lines in the bubble. It has "
    "three sentences, and none of them is unusual. A reader expects to see every word of it, and the time "
    "under it.");

const QString kRightToLeft = QStringLiteral(
    "\u0645\u0631\u062d\u0628\u0627\u060c \u0647\u0630\u0647 \u0631\u0633\u0627\u0644\u0629 "
    "\u0637\u0648\u064a\u0644\u0629 \u0628\u0639\u0636 \u0627\u0644\u0634\u064a\u0621 "
    "\u062a\u0645\u062a\u062f \u0639\u0644\u0649 \u0639\u062f\u0629 \u0623\u0633\u0637\u0631 "
    "\u0641\u064a \u0627\u0644\u0641\u0642\u0627\u0639\u0629\u060c \u0648\u064a\u062c\u0628 "
    "\u0623\u0646 \u062a\u0638\u0647\u0631 \u0643\u0644 \u0643\u0644\u0645\u0629 "
    "\u0645\u0646\u0647\u0627 \u0648\u0627\u0644\u0648\u0642\u062a \u062a\u062d\u062a\u0647\u0627. "
    "\u0645\u0631\u062d\u0628\u0627\u060c \u0647\u0630\u0647 \u0631\u0633\u0627\u0644\u0629 "
    "\u0637\u0648\u064a\u0644\u0629 \u062a\u0645\u062a\u062f \u0639\u0644\u0649 \u0639\u062f\u0629 "
    "\u0623\u0633\u0637\u0631.");

const QString kEmoji = QStringLiteral(
    "Done \U0001F389\U0001F389 the slides are in the shared folder \U0001F4C1, the demo runs \U0001F680 and the "
    "coffee is on me \u2615\uFE0F\U0001F44D\U0001F3FD \U0001F468\u200D\U0001F469\u200D\U0001F467 see you "
    "at the offsite \U0001F1EB\U0001F1EE \U0001F60A\U0001F60A\U0001F60A");

QString repeatedWords(int words) {
  static const QStringList pool = {QStringLiteral("release"), QStringLiteral("notes"),  QStringLiteral("for"),
                                   QStringLiteral("the"),     QStringLiteral("spring"), QStringLiteral("build"),
                                   QStringLiteral("are"),     QStringLiteral("ready"),  QStringLiteral("to"),
                                   QStringLiteral("review,"), QStringLiteral("please")};
  QStringList out;
  for (int i = 0; i < words; ++i) out << pool[i % pool.size()];
  return out.join(QLatin1Char(' '));
}

class PaintedThreadTest : public messagestest::ChatScreenFixture {
 protected:
  void SetUp() override {
    ChatScreenFixture::SetUp();
    waits_.emplace(20s);
  }

  TlVirtualList* thread() const {
    return window_ ? window_->findChild<TlVirtualList*>(QStringLiteral("chat.thread.") + kPaintedChat) : nullptr;
  }

  bool shows(const QString& text) const {
    if (!window_) return false;
    for (auto* bubble : window_->findChildren<TlBubbleText*>()) {
      if (bubble->text() == text) return true;
    }
    return false;
  }

  // Every realised row of the thread, scrolled through from the newest to the
  // oldest: painted whole and as tall as the list reserves for it.
  ::testing::AssertionResult everyRowPaintedWhole() {
    TlVirtualList* list = thread();
    if (!list) return ::testing::AssertionFailure() << "no thread";
    const QStringList keys = list->keys();
    for (const QString& key : keys) {
      // The loading pill is no message.
      if (!key.startsWith(QLatin1String("item."))) continue;
      list->scrollToKey(key);
      QWidget* row = list->row(key);
      if (!row) return ::testing::AssertionFailure() << "row " << key.toStdString() << " is not built";
      if (row->height() != list->rowRect(key).height()) {
        return ::testing::AssertionFailure() << "row " << key.toStdString() << " is " << row->height()
                                             << " high, the list keeps " << list->rowRect(key).height();
      }
      if (auto whole = rowPaintedWhole(*row); !whole) {
        return ::testing::AssertionFailure() << "row " << key.toStdString() << ": " << whole.message();
      }
    }
    return ::testing::AssertionSuccess();
  }

  // A message sent as `senderId` through the dev backend; answers its server id.
  QString sendAs(const QString& senderId, nlohmann::json message) {
    message["chatId"] = kPaintedChat.toStdString();
    message["senderId"] = senderId.toStdString();
    const nlohmann::json sent = server().control("POST", QStringLiteral("/control/messages/send"), message);
    return QString::fromStdString(sent.value("id", std::string()));
  }

  // Closes the window and the app's container, and starts them again on the
  // same store and keyring, as a restart of the program does.
  void restart() {
    window_.reset();
    screen_ = nullptr;
    container->dispose();
    container.reset();
    start();
  }

  std::optional<LongerWaits> waits_;
};

// Short, a paragraph, six and thirty lines: each shows whole with its time,
// in a narrow window (where rows are wrapped for a pull to reply) and a wide one.
TEST_F(PaintedThreadTest, WrappedTextsShowEveryLineAndTheirTime) {
  messagestest::OtherClient anna(server(), QStringLiteral("user-anna"));
  const QStringList texts = {QStringLiteral("Sure."), kParagraph, repeatedWords(60), repeatedWords(300)};
  for (const QString& text : texts) anna.send(kPaintedChat, text);
  for (const int width : {420, 1200}) {
    SCOPED_TRACE(width);
    openScreen(kPaintedChat, width);
    ASSERT_TRUE(until([&] { return shows(texts.last()); }));
    EXPECT_EVENTUALLY(everyRowPaintedWhole());
  }
}

// A window that narrows or widens lays every row out again at its new width.
TEST_F(PaintedThreadTest, RowsShowWholeAfterAResize) {
  messagestest::OtherClient anna(server(), QStringLiteral("user-anna"));
  openScreen(kPaintedChat, 1200);
  ASSERT_TRUE(until([&] { return thread() && !thread()->keys().isEmpty(); }));
  anna.send(kPaintedChat, kParagraph);
  ASSERT_TRUE(until([&] { return shows(kParagraph); }));
  for (const int width : {420, 700, 1200}) {
    SCOPED_TRACE(width);
    window_->resize(width, 900);
    screen_->resize(window_->size());
    EXPECT_EVENTUALLY(everyRowPaintedWhole());
  }
}

// A message edited into a longer text while its row is scrolled away is
// measured again: back in view it shows whole.
TEST_F(PaintedThreadTest, AMessageEditedOutOfViewShowsWholeOnReturn) {
  messagestest::OtherClient anna(server(), QStringLiteral("user-anna"));
  for (int i = 0; i < 40; ++i) anna.send(kPaintedChat, QStringLiteral("Line %1").arg(i));
  const QString shortText = QStringLiteral("A short one");
  const QString newestId = anna.send(kPaintedChat, shortText);
  openScreen(kPaintedChat, 1200);
  ASSERT_TRUE(until([&] { return shows(shortText); }));
  thread()->setScrollOffset(0);
  ASSERT_TRUE(until([&] { return !shows(shortText); }));

  const QString longText = repeatedWords(300);
  anna.call("PATCH", anna.messagePath(kPaintedChat, newestId), {{"text", longText.toStdString()}});
  std::optional<Message> edited;
  ASSERT_TRUE(until([&] {
    for (const Message& message : container->read(chatThreadProvider(kPaintedChat)).messages()) {
      if (message.id == newestId && message.content.searchableText() == longText) edited = message;
    }
    return edited.has_value();
  }));
  ASSERT_EQ(thread()->row(MessageThreadView::keyOf(*edited)), nullptr);
  EXPECT_EVENTUALLY(everyRowPaintedWhole());
  EXPECT_TRUE(shows(longText));
}

// Every kind of bubble that carries a text, sent and received: each shows its
// text whole with its time, in both layouts and after a restart from the store.
TEST_F(PaintedThreadTest, EveryBubbleWithATextShowsItWhole) {
  const QString anna = QStringLiteral("user-anna");
  const QString me = QStringLiteral("user-demo");
  const QString longCaption = repeatedWords(45);
  const QString paragraphId = sendAs(anna, {{"text", kParagraph.toStdString()}});
  sendAs(anna, {{"type", "IMAGE"}, {"text", longCaption.toStdString()}, {"media", nlohmann::json::array({{{"width", 1200}, {"height", 900}}})}});
  sendAs(anna, {{"type", "VIDEO"}, {"text", longCaption.toStdString()}});
  sendAs(anna, {{"type", "IMAGE"},
                {"text", longCaption.toStdString()},
                {"media", nlohmann::json::array({{{"width", 800}, {"height", 600}},
                                                {{"width", 600}, {"height", 800}},
                                                {{"width", 640}, {"height", 640}}})}});
  sendAs(anna, {{"type", "FILE"}, {"text", longCaption.toStdString()}});
  sendAs(anna, {{"type", "VOICE"}});
  sendAs(me, {{"text", repeatedWords(70).toStdString()}, {"replyToId", paragraphId.toStdString()}});
  sendAs(anna, {{"text", kRightToLeft.toStdString()}});
  sendAs(anna, {{"text", kEmoji.toStdString()}});
  // The longest text a message may have: 4,096 characters.
  sendAs(me, {{"text", repeatedWords(1000).left(4096).trimmed().toStdString()}});
  messagestest::OtherClient annasDevice(server(), anna);
  // Forwarded, and edited into a longer text.
  annasDevice.call("POST", annasDevice.messagePath(kPaintedChat, paragraphId) + QStringLiteral("/forward"),
                   {{"chatIds", nlohmann::json::array({kPaintedChat.toStdString()})}, {"clientMessageId", "painted-forward"}});
  const QString edited = annasDevice.send(kPaintedChat, QStringLiteral("A short one"));
  annasDevice.call("PATCH", annasDevice.messagePath(kPaintedChat, edited), {{"text", repeatedWords(40).toStdString()}});
  const QString last = QStringLiteral("The last one.");
  annasDevice.send(kPaintedChat, last);

  for (const int width : {420, 1200}) {
    SCOPED_TRACE(width);
    openScreen(kPaintedChat, width);
    ASSERT_TRUE(until([&] { return shows(last); }));
    EXPECT_EVENTUALLY(everyRowPaintedWhole());
  }
  restart();
  openScreen(kPaintedChat, 1200);
  ASSERT_TRUE(until([&] { return shows(last); }));
  EXPECT_EVENTUALLY(everyRowPaintedWhole());
}

// In-chat search marks its hits in bold, which widens the words: the marked
// texts wrap again and still show whole.
TEST_F(PaintedThreadTest, SearchHitsMarkedInWrappedTextsShowWhole) {
  const QString anna = QStringLiteral("user-anna");
  sendAs(anna, {{"text", repeatedWords(80).toStdString()}});
  sendAs(anna, {{"type", "IMAGE"}, {"text", repeatedWords(30).toStdString()}});
  const QString last = repeatedWords(40) + QStringLiteral(" spring");
  sendAs(anna, {{"text", last.toStdString()}});
  openScreen(kPaintedChat, 1200);
  ASSERT_TRUE(until([&] { return shows(last); }));
  container->read(chatSearchProvider(kPaintedChat).notifier())->open(QStringLiteral("spring"));
  ASSERT_TRUE(until([&] { return container->read(chatSearchProvider(kPaintedChat)).count() >= 3; }));
  ASSERT_TRUE(until([&] {
    for (auto* text : window_->findChildren<TlBubbleText*>()) {
      for (const TlBubbleSegment& segment : text->builtSegments()) {
        if (segment.highlighted) return true;
      }
    }
    return false;
  }));
  EXPECT_EVENTUALLY(everyRowPaintedWhole());
}

// The pinned list draws each pin as a bubble with the message's body: long
// texts and captions show whole there too, narrow and wide.
TEST_F(PaintedThreadTest, PinnedMessagesShowTheirTextsWhole) {
  const QString anna = QStringLiteral("user-anna");
  const QStringList pinned = {
      sendAs(anna, {{"text", kParagraph.toStdString()}}),
      sendAs(anna, {{"text", repeatedWords(300).toStdString()}}),
      sendAs(anna, {{"type", "IMAGE"}, {"text", repeatedWords(45).toStdString()}}),
      sendAs(anna, {{"text", kRightToLeft.toStdString()}}),
  };
  messagestest::OtherClient annasDevice(server(), anna);
  for (const QString& id : pinned) {
    ASSERT_EQ(annasDevice.call("POST", annasDevice.messagePath(kPaintedChat, id) + QStringLiteral("/pin")).status, 204);
  }
  for (const int width : {420, 1000}) {
    SCOPED_TRACE(width);
    newWindow(width, 900);
    auto* list = new PinnedList(*container, kPaintedChat, [](const PinnedMessage&) {}, window_.get());
    list->resize(window_->size());
    window_->show();
    ASSERT_TRUE(until([&] { return list->findChildren<PinnedItem*>().size() >= 1; }));
    auto* rows = list->findChild<TlVirtualList*>();
    ASSERT_NE(rows, nullptr);
    EXPECT_EVENTUALLY([&]() -> ::testing::AssertionResult {
      if (rows->count() < pinned.size()) return ::testing::AssertionFailure() << rows->count() << " pins listed";
      for (const QString& key : rows->keys()) {
        rows->scrollToKey(key);
        QWidget* row = rows->row(key);
        if (!row) return ::testing::AssertionFailure() << "pin " << key.toStdString() << " is not built";
        if (auto whole = rowPaintedWhole(*row); !whole) {
          return ::testing::AssertionFailure() << "pin " << key.toStdString() << ": " << whole.message();
        }
      }
      return ::testing::AssertionSuccess();
    }());
  }
}

}  // namespace
}  // namespace talvio
