// The message menu, reactions, pins, forwarding and in-chat search on the chat
// screen: the app's container over the dev backend, another person acting
// through the backend, real widgets offscreen.

#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tl_bubble_text.h"
#include "core/widgets/tl_menu_card.h"
#include "core/widgets/tl_text_field.h"
#include "features/messages/application/chat_search.h"
#include "features/messages/application/chat_thread.h"
#include "features/messages/application/thread_highlights.h"
#include "features/messages/data/outbox_sender.h"
#include "features/messages/application/message_providers.h"
#include "features/messages/other_client.h"
#include "features/conversation/presentation/chat_composer_view.h"
#include "features/conversation/presentation/chat_screen.h"
#include "features/messages/presentation/chat_screen_fixture.h"
#include "features/conversation/presentation/message_thread_view.h"
#include "features/messages/presentation/pinned/pinned_bar.h"
#include "features/conversation/presentation/pinned/pinned_item.h"
#include "features/conversation/presentation/pinned/pinned_list.h"
#include "features/messages/presentation/reactions/who_reacted_view.h"
#include "features/messages/presentation/search/chat_search_matches.h"
#include "features/signed_in_container.h"
#include "support/event_loop.h"
#include "support/eventually.h"
#include "support/ui_kit.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;
using messagestest::OtherClient;

const QString kAnnaChat = QStringLiteral("chat-anna");
// The user signed in on the screen under test; OtherClient acts as the other people against the
// same backend.
const QString kDemo = QStringLiteral("user-demo");

// The tests act on the screen as the demo user and use an OtherClient to read the backend directly
// or to act as someone else, so a change is checked on both sides. Messages are taken as copies at
// the start of a test: their ids stay good for lookups, but reactions or deletion that come later
// show only in a fresh read through current(). Changes that travel through the backend are awaited
// with until(), while plain expectations follow for state that is already settled.
class MessageActionsScreenTest : public messagestest::ChatScreenFixture {
 protected:
  // Waits for a loaded, non-empty thread because the tests pick messages from it straight away.
  // The check is an EXPECT since gtest's ASSERT macros return void and cannot stand in a function
  // that returns a pointer; after a timeout the test therefore carries on.
  ChatScreen* open(const QString& chatId) {
    openScreen(chatId, 600, true);
    EXPECT_TRUE(until([&] { return thread(chatId).loaded() && !thread(chatId).messages().isEmpty(); }));
    return screen_;
  }


  // Looks the message up in the thread as it is now, by client id, which needs no server id to be
  // set. An empty result means the thread no longer holds the message, and the deletion tests wait
  // for exactly that.
  std::optional<Message> current(const QString& chatId, const QString& clientId) {
    for (const Message& m : thread(chatId).messages()) {
      if (m.clientId == clientId) return m;
    }
    return std::nullopt;
  }
};

// Follows the pin count through 1, 2, 1 and 0. The label carries a position only while there are
// several pins: "Pinned:" for one, "Pinned 1 of 2:" for two, and "Pinned:" again once one is taken
// off.
TEST_F(MessageActionsScreenTest, PinningFromTheMenuReachesTheOtherPersonAndThePinnedBarCycles) {
  open(kAnnaChat);
  const Message annas = newestFrom(kAnnaChat, QStringLiteral("user-anna"));
  // Pinning is offered once the chat itself is known.
  ASSERT_TRUE(until([&] { return screen_->actionsFor(annas).contains(MessageAction::pin); }));
  screen_->openMenu(annas, screen_->mapToGlobal(QPoint(100, 200)));
  click(QStringLiteral("messageMenu.pin"));
  // The bar can be null as well as hidden, so the pointer is tested before its visibility.
  ASSERT_TRUE(until([&] { return screen_->pinnedBar() && screen_->pinnedBar()->isVisible(); }));
  EXPECT_EQ(screen_->pinnedBar()->label(), "Pinned:");
  EXPECT_TRUE(until([&] { return note() == "Message pinned."; }));

  OtherClient anna(server(), QStringLiteral("user-anna"));
  // Asking as Anna shows that the pin is held by the backend and not only drawn on this screen.
  // The size is asserted before the first element is read, because indexing a constant JSON array
  // does no bounds check.
  const auto pins = anna.call("GET", "/api/v1/mobile/chats/chat-anna/pins");
  ASSERT_EQ(pins.body["data"].size(), 1u);
  EXPECT_EQ(pins.body["data"][0]["message"]["id"], annas.id->toStdString());

  // A second pin: the bar counts two and cycles.
  const Message mine = newestFrom(kAnnaChat, kDemo);
  // Goes straight to the action, since the way through the menu has been covered by the first pin.
  screen_->onAction(mine, MessageAction::pin);
  ASSERT_TRUE(until([&] { return screen_->pinnedBar()->label() == "Pinned 1 of 2:"; }));
  // Opening the shown pin moves the bar on to the next one and wraps at the end: 1 of 2, then 2 of
  // 2, then 1 of 2 again. The label changes within the call, so nothing is awaited here.
  screen_->pinnedBar()->openShown();
  EXPECT_EQ(screen_->pinnedBar()->label(), "Pinned 2 of 2:");
  screen_->pinnedBar()->openShown();
  EXPECT_EQ(screen_->pinnedBar()->label(), "Pinned 1 of 2:");

  // The list of pins holds an item per pin, each with its message's body from the thread.
  auto list = std::make_unique<PinnedList>(*container, kAnnaChat, [](const PinnedMessage&) {});
  list->resize(400, 600);
  list->show();
  // Items are found by the server id of the pinned message, so both messages must already have
  // one. The lookup is repeated on each try because the items appear some time after the list is
  // shown.
  const auto item = [&](const Message& pinned) {
    return list->findChild<PinnedItem*>(QStringLiteral("pinned.row.") + *pinned.id);
  };
  ASSERT_TRUE(until([&] { return item(annas) && item(mine); }));
  const auto* body = item(annas)->findChild<TlBubbleText*>();
  const auto* words = annas.content.as<TextContent>();
  // Either pointer may be null, the second when the message's content is not text, so both are
  // asserted before they are read.
  ASSERT_TRUE(body && words);
  EXPECT_EQ(body->text(), words->text);
  list.reset();

  // The menu now offers unpin; unpinning reaches Anna and the bar shows the one left.
  ASSERT_TRUE(until([&] { return screen_->actionsFor(annas).contains(MessageAction::unpin); }));
  screen_->onAction(annas, MessageAction::unpin);
  ASSERT_TRUE(until([&] { return screen_->pinnedBar()->label() == "Pinned:"; }));
  const auto left = anna.call("GET", "/api/v1/mobile/chats/chat-anna/pins");
  ASSERT_EQ(left.body["data"].size(), 1u);
  EXPECT_EQ(left.body["data"][0]["message"]["id"], mine.id->toStdString());

  // Anna's own unpin reaches the open chat: the bar goes.
  const QString unpin = QStringLiteral("/api/v1/mobile/chats/chat-anna/messages/%1/pin").arg(*mine.id);
  // Anna removes the pin that the demo user set, so a pin is not tied to the person who made it.
  // Any status below 300 counts as accepted.
  ASSERT_LT(anna.call("DELETE", unpin).status, 300);
  EXPECT_TRUE(until([&] { return !screen_->pinnedBar() || !screen_->pinnedBar()->isVisible(); }));
}

TEST_F(MessageActionsScreenTest, ReactionsFromTheMenuAndFromTheOtherPersonShowAsChips) {
  open(kAnnaChat);
  const Message annas = newestFrom(kAnnaChat, QStringLiteral("user-anna"));
  // The heart is two code points, U+2764 and the variation selector U+FE0F. Chips are found by a
  // name that ends in the exact emoji, so leaving out the selector would look for a different
  // chip.
  const QString heart = QString::fromUtf8("\u2764\uFE0F");
  const QString prefix = QStringLiteral("chat.message.") + annas.clientId + QStringLiteral(".reaction.");
  screen_->openMenu(annas, std::nullopt);
  ASSERT_TRUE(until([&] { return find(QStringLiteral("messageMenu")) != nullptr; }));
  click(QStringLiteral("messageMenu.react.heart"));
  ASSERT_TRUE(until([&] { return find(prefix + heart) != nullptr; }));
  // The message is read again because the copy in annas dates from before the reaction. The chip
  // found just above shows that the thread still holds it, which makes the dereference valid.
  EXPECT_EQ(myReaction(*current(kAnnaChat, annas.clientId)), heart);

  OtherClient anna(server(), QStringLiteral("user-anna"));
  // The backend addresses the message by its server id, while the chip's name is built from the
  // client id; the two are not interchangeable.
  ASSERT_EQ(anna.call("PUT", anna.messagePath(kAnnaChat, *annas.id) + "/reaction", {{"emoji", "👍"}}).status, 204);
  ASSERT_TRUE(until([&] { return find(prefix + QString::fromUtf8("👍")) != nullptr; }));

  // Who reacted lists a row for each of us.
  auto who = std::make_unique<WhoReactedView>(*container, kAnnaChat, annas.clientId, true);
  who->resize(360, 420);
  who->show();
  EXPECT_TRUE(until([&] {
    return who->findChild<QWidget*>(QStringLiteral("reactions.row.user-anna")) &&
           who->findChild<QWidget*>(QStringLiteral("reactions.row.user-demo"));
  }));
  who.reset();

  // Tapping my chip takes my reaction back, on the server too.
  click(prefix + heart);
  ASSERT_TRUE(until([&] { return find(prefix + heart) == nullptr; }));
  // There were two reactions, the heart and Anna's thumb, so one remaining entry that belongs to
  // Anna shows that only the demo user's was removed.
  const auto reactors = anna.call("GET", anna.messagePath(kAnnaChat, *annas.id) + "/reactions");
  ASSERT_EQ(reactors.body["data"].size(), 1u);
  EXPECT_EQ(reactors.body["data"][0]["user"]["id"], "user-anna");
}

TEST_F(MessageActionsScreenTest, ARefusedDeleteIsShownAndTheMessageStays) {
  open(kAnnaChat);
  const Message mine = newestFrom(kAnnaChat, kDemo);
  ASSERT_TRUE(screen_->actionsFor(mine).contains(MessageAction::delete_));
  EXPECT_FALSE(screen_->actionsFor(newestFrom(kAnnaChat, QStringLiteral("user-anna"))).contains(MessageAction::delete_));
  const QString path = QStringLiteral("/api/v1/mobile/chats/chat-anna/messages/") + *mine.id;
  // The scripted 403 answers the first DELETE on this path only. The second attempt below is the
  // same action with no new script, reaches the backend's normal handling and removes the message.
  server().script(ScriptedAnswer{QStringLiteral("DELETE"), path, 403,
                                 nlohmann::json{{"statusCode", 403}, {"code", "FORBIDDEN"}, {"message", "no"}}});
  // The action alone deletes nothing: the request waits for the confirmation dialog, which is why
  // a click on its confirm button follows both times.
  screen_->onAction(mine, MessageAction::delete_);
  click(QStringLiteral("dialog.confirm"));
  ASSERT_TRUE(until([&] { return note() == "You are not allowed to delete this message."; }));
  EXPECT_TRUE(current(kAnnaChat, mine.clientId).has_value());

  screen_->onAction(mine, MessageAction::delete_);
  click(QStringLiteral("dialog.confirm"));
  EXPECT_TRUE(until([&] { return !current(kAnnaChat, mine.clientId).has_value(); }));
}

TEST_F(MessageActionsScreenTest, GroupOwnersAndAdminsDeleteOtherMembersMessagesAndMembersCannot) {
  const QString design = QStringLiteral("chat-design");  // the demo user owns it
  open(design);
  const Message evas = newestFrom(design, QStringLiteral("user-eva"));
  ASSERT_TRUE(until([&] { return screen_->actionsFor(evas).contains(MessageAction::delete_); }));
  screen_->openMenu(evas, screen_->mapToGlobal(QPoint(100, 200)));
  click(QStringLiteral("messageMenu.delete"));
  click(QStringLiteral("dialog.confirm"));
  EXPECT_TRUE(until([&] { return !current(design, evas.clientId).has_value(); }));
  OtherClient eva(server(), QStringLiteral("user-eva"));
  const auto left = eva.call("GET", "/api/v1/mobile/chats/chat-design/messages");
  // Eva's message may be missing from the answer or still be listed, but a listed one must be
  // flagged as deleted. This answer is a plain array, unlike the pins, which sit under "data".
  for (const auto& m : left.body) {
    if (m["id"] == evas.id->toStdString()) EXPECT_EQ(m["deleted"], true) << "Eva still has her message";
  }

  // A plain member deletes only their own: the backend refuses Eva on Daniel's message.
  const Message daniels = newestFrom(design, QStringLiteral("user-daniel"));
  // The request goes straight to the backend, so the refusal tested is the server's own and does
  // not depend on what a menu offers.
  EXPECT_EQ(eva.call("DELETE", eva.messagePath(design, *daniels.id)).status, 403);
  // Daniel, an admin, may.
  OtherClient daniel(server(), QStringLiteral("user-daniel"));
  // This message belongs to the group's owner, so an admin's right to delete covers the owner's
  // messages too. The open screen drops it without taking any action itself.
  const Message mine = newestFrom(design, kDemo);
  EXPECT_EQ(daniel.call("DELETE", daniel.messagePath(design, *mine.id)).status, 204);
  EXPECT_TRUE(until([&] { return !current(design, mine.clientId).has_value(); }));
}

TEST_F(MessageActionsScreenTest, InChatSearchPagesAndMarksTheFocusedMatch) {
  // Sixty messages are more than the 50 hits of one search page, so the first count reads "50+
  // matches" and a second page with the remaining 10 has to be fetched. They are added before the
  // chat opens.
  server().control("POST", "/control/messages", {{"chatId", "chat-anna"}, {"count", 60}, {"senderId", "user-anna"}});
  open(kAnnaChat);
  // The shortcut is sent to whichever widget has the focus, so the composer is focused first;
  // without that there might be no widget to receive the key.
  screen_->composer()->focusField();
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(until([&] { return screen_->searchOpen() && find(QStringLiteral("chatSearch.bar")) != nullptr; }));
  auto* matches = find<ChatSearchMatches>(QStringLiteral("chatSearch.matches"));
  ASSERT_NE(matches, nullptr);
  EXPECT_EQ(matches->countText(), "Type to search this chat");
  EXPECT_EQ(screen_->pinnedBar(), nullptr);

  auto* field = find<TlTextField>(QStringLiteral("chatSearch.field"));
  // Typed in capitals on purpose: the marked piece checked below is the lower-case "message", so
  // matching ignores case while the mark covers the text as written.
  QTest::keyClicks(field->editor(), "MESSAGE");
  ASSERT_TRUE(until([&] { return matches->countText() == "50+ matches"; })) << matches->countText().toStdString();
  const ChatSearchState first = container->read(chatSearchProvider(kAnnaChat));
  ASSERT_EQ(first.index, 0);
  const auto marks = container->read(threadHighlightsProvider(kAnnaChat));
  ASSERT_TRUE(marks);
  EXPECT_EQ(marks->focused, first.hits[0].message.id);
  // The newest match is marked where the folded query sits in its text.
  ASSERT_TRUE(until([&] {
    for (auto* text : window_->findChildren<TlBubbleText*>()) {
      for (const TlBubbleSegment& s : text->builtSegments()) {
        if (s.highlighted && text->text().mid(s.start, s.end - s.start) == "message") return true;
      }
    }
    return false;
  }));

  // Stepping past the last loaded hit fetches the next page and focuses its first hit.
  auto search = container->read(chatSearchProvider(kAnnaChat).notifier());
  // Hits are indexed from the newest at 0, so 49 steps reach index 49, the last of the first page.
  // These steps stay within loaded hits and need no wait; the Return after them is the one that
  // fetches.
  for (int i = 0; i < 49; ++i) search->older();
  EXPECT_EQ(container->read(chatSearchProvider(kAnnaChat)).index, 49);
  QTest::keyClick(field->editor(), Qt::Key_Return);
  ASSERT_TRUE(until([&] { return container->read(chatSearchProvider(kAnnaChat)).count() == 60; }));
  EXPECT_EQ(container->read(chatSearchProvider(kAnnaChat)).index, 50);
  // The position shown counts from the oldest hit while the index counts from the newest: index 50
  // of 60 is 60 - 50 = 10. Shift+Return then steps back to the newer hit at index 49.
  EXPECT_EQ(matches->countText(), "10 of 60 matches");
  QTest::keyClick(field->editor(), Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(container->read(chatSearchProvider(kAnnaChat)).index, 49);

  // Escape closes the search, clears the marks and brings the composer back.
  QTest::keyClick(field->editor(), Qt::Key_Escape);
  ASSERT_TRUE(until([&] { return !screen_->searchOpen(); }));
  EXPECT_FALSE(container->read(threadHighlightsProvider(kAnnaChat)).has_value());
  EXPECT_NE(screen_->composer(), nullptr);
}

}  // namespace
}  // namespace talvio
