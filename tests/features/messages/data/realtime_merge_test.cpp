/*
 * Sends realtime chat events through the message backend and checks the stored rows, the typing
 * stream and the log they lead to. The fixture starts from two stored messages, m1 in kChat and m2
 * in chat-bruno; a test then puts events on feed->eventsOut and reads rows back by client id.
 * Events are applied asynchronously, so most tests go through emitAndSettle, which waits for a
 * marker before a row is read. The cases lean on events that come late, from the wrong sender or
 * for another chat.
 */
#include "message_backend.h"

#include "support/eventually.h"

#include "support/log_capture.h"

namespace talvio::messagestest {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// One fixed base time for stored rows and wire copies. Tests order versions by adding seconds to
// it, so addSecs(60) is newer than addSecs(30) whatever the clock says.
const QDateTime kT0 = QDateTime::fromMSecsSinceEpoch(1'750'000'000'000LL, Qt::UTC);

Message stored(const QString& chatId, const QString& id, const QString& sender, const QString& words) {
  Message m;
  // The client id is derived from the server id, so a test can find the row again with the same
  // function and need not keep the message.
  m.clientId = clientIdForServerMessage(id);
  m.chatId = chatId;
  m.senderId = sender;
  m.sentAt = kT0;
  m.status = MessageStatus::sent;
  m.content = TextContent{words};
  m.id = id;
  m.seq = 7;
  return m;
}

MessageResponseDto wire(const QString& chatId, const QString& id, const QString& sender, const QString& words,
                        QDateTime updatedAt) {
  MessageResponseDto dto;
  dto.id = id;
  dto.chatId = chatId;
  dto.seq = 7;
  dto.type = MessageTypeDto::text;
  dto.text = words;
  dto.sender = MessageSenderDto{sender, QStringLiteral("Someone")};
  dto.createdAt = kT0;
  // One argument sets both the edit time and the update time, so it alone decides how new this
  // copy is. createdAt stays at kT0 for every copy.
  dto.editedAt = updatedAt;
  dto.updatedAt = updatedAt;
  return dto;
}

class RealtimeMergeTest : public MessageBackendTest {
 protected:
  void SetUp() override {
    MessageBackendTest::SetUp();
    // m1 and m2 sit in different chats, so a test can tell an event applied to the right chat from
    // one that leaked into the other.
    wait(db->messagesDao().upsertMessages(
        {stored(kChat, QStringLiteral("m1"), QStringLiteral("user-anna"), QStringLiteral("first")),
         stored(QStringLiteral("chat-bruno"), QStringLiteral("m2"), QStringLiteral("user-bruno"),
                QStringLiteral("other chat"))}));
  }

  void emitAndSettle(RealtimeEvent event) {
    feed->eventsOut.add(std::move(event));
    // Events apply one after another; a marker event shows the queue has drained.
    bool marked = false;
    // The marker uses a chat id of its own, so it adds nothing to the typing sets a test watches
    // for kChat. Listening starts before the marker is emitted so that its set is not missed.
    Subscription typing = api->watchTyping(QStringLiteral("marker")).listen([&](const QSet<QString>& people) {
      if (people.contains(QStringLiteral("marker-person"))) marked = true;
    });
    feed->eventsOut.add(TypingEvent{QStringLiteral("marker"), QStringLiteral("marker-person"), true});
    processEventsUntil([&] { return marked; }, 5s);
    // Takes the marker person away again for the next call. If they were still typing, the next
    // wait could end at once, before that call's event had been applied.
    feed->eventsOut.add(TypingEvent{QStringLiteral("marker"), QStringLiteral("marker-person"), false});
  }

  // Keeps three outcomes apart: "<gone>" when there is no row, an empty string when the content is
  // not text, and otherwise the text itself. A failed comparison then shows which one happened.
  QString textOf(const QString& clientId) {
    const auto message = row(clientId);
    if (!message) return QStringLiteral("<gone>");
    const auto* content = message->content.as<TextContent>();
    return content ? content->text : QString();
  }
};

// The update times run 60, 30, 90, 120 seconds. Only the second event is too old; the last two are
// newer than the stored edit, so age cannot be what rejects them and the sender or the chat has to
// be.
TEST_F(RealtimeMergeTest, EditsApplyOnceInTheirOwnChatAndNeverBackwards) {
  const QString m1 = clientIdForServerMessage(QStringLiteral("m1"));
  // The capture has to exist before the events are sent, or the entry about the other sender would
  // be missed.
  const LogCapture logs;
  emitAndSettle(MessageUpdatedEvent{
      wire(kChat, QStringLiteral("m1"), QStringLiteral("user-anna"), QStringLiteral("edited"), kT0.addSecs(60))});
  EXPECT_EQ(textOf(m1), QStringLiteral("edited"));
  // An edit replaces the words but leaves the message at its original time, and so at its place in
  // the thread.
  EXPECT_EQ(row(m1)->sentAt, kT0);

  // An older version arriving late changes nothing.
  emitAndSettle(MessageUpdatedEvent{
      wire(kChat, QStringLiteral("m1"), QStringLiteral("user-anna"), QStringLiteral("stale"), kT0.addSecs(30))});
  EXPECT_EQ(textOf(m1), QStringLiteral("edited"));

  // Somebody else cannot edit it.
  emitAndSettle(MessageUpdatedEvent{
      wire(kChat, QStringLiteral("m1"), QStringLiteral("user-mallory"), QStringLiteral("forged"), kT0.addSecs(90))});
  EXPECT_EQ(textOf(m1), QStringLiteral("edited"));
  EXPECT_TRUE(logs.contains(QStringLiteral("talvio.messages"), 900, QStringLiteral("another sender")));

  // The same server id named in another chat does not touch this one.
  emitAndSettle(MessageUpdatedEvent{wire(QStringLiteral("chat-bruno"), QStringLiteral("m1"),
                                         QStringLiteral("user-anna"), QStringLiteral("wrong chat"), kT0.addSecs(120))});
  EXPECT_EQ(textOf(m1), QStringLiteral("edited"));
}

TEST_F(RealtimeMergeTest, DeletesAndReactionsApplyToTheNamedChatOnly) {
  // m1 is stored in kChat, so a deletion that names chat-bruno must leave it alone even though the
  // id matches.
  emitAndSettle(MessageDeletedEvent{QStringLiteral("chat-bruno"), QStringLiteral("m1"), 7});
  EXPECT_TRUE(row(clientIdForServerMessage(QStringLiteral("m1"))).has_value());

  emitAndSettle(MessageReactionsEvent{
      kChat,
      QStringLiteral("m1"),
      {RealtimeReactionCount{QStringLiteral("👍"), 3}, RealtimeReactionCount{QStringLiteral("❤"), 0}},
      kMe,
      QStringLiteral("👍"),
      kT0.addSecs(10)});
  const auto reacted = row(clientIdForServerMessage(QStringLiteral("m1")));
  ASSERT_TRUE(reacted.has_value());
  // Two counts go in and one comes out, because a count of 0 is not kept as a reaction. The last
  // field is true since the event names kMe as the person who reacted with that emoji.
  EXPECT_EQ(reacted->reactions, (QList<MessageReaction>{MessageReaction{QStringLiteral("👍"), 3, true}}));
  ASSERT_TRUE(api->known(QStringLiteral("m1")).has_value());
  // The api's own record of m1 has to agree with the stored row about which reaction is mine.
  EXPECT_EQ(api->known(QStringLiteral("m1"))->myReaction, QStringLiteral("👍"));

  // A reactions event older than what was applied is dropped.
  emitAndSettle(MessageReactionsEvent{kChat,
                                      QStringLiteral("m1"),
                                      {RealtimeReactionCount{QStringLiteral("😮"), 1}},
                                      QStringLiteral("user-anna"),
                                      QStringLiteral("😮"),
                                      kT0.addSecs(5)});
  EXPECT_EQ(row(clientIdForServerMessage(QStringLiteral("m1")))->reactions.size(), 1);

  // The same id and seq as in the first deletion, now with the right chat: m1 goes and m2 stays.
  emitAndSettle(MessageDeletedEvent{kChat, QStringLiteral("m1"), 7});
  EXPECT_FALSE(row(clientIdForServerMessage(QStringLiteral("m1"))).has_value());
  EXPECT_TRUE(row(clientIdForServerMessage(QStringLiteral("m2"))).has_value());
}

// The deletion arrives before a read the server answered earlier: that read
// must not bring the message back.
TEST_F(RealtimeMergeTest, AMessageDeletedForEveryoneStaysOutOfEarlierAnswers) {
  const QString chat = QStringLiteral("chat-eva");
  // Only the server gets these messages. The deletion below is sent as an event and the server is
  // not told of it, so its page can still carry the message and the client has to leave it out.
  const auto added =
      server().control("POST", QStringLiteral("/control/messages"), {{"chatId", chat.toStdString()}, {"count", 3}});
  const qint64 last = added.at("last").get<qint64>();
  const QString gone = QStringLiteral("msg-chat-eva-%1").arg(last - 1);
  emitAndSettle(MessageDeletedEvent{chat, gone, last - 1});

  // The cursor lies one above the newest seq, so the page starts with the newest message. If last
  // were 3, the cursor would be 4 and the deleted message would be seq 2.
  const auto page = wait(api->loadEarlier(chat, MessageCursor{QString(), last + 1}));
  ASSERT_TRUE(page.ok());
  QStringList ids;
  for (const Message& m : page.ok()->value) ids.append(m.id.value_or(QString()));
  EXPECT_FALSE(ids.contains(gone)) << ids.join(u',').toStdString();
  // The newest message must be there, which shows that the page was really read and that only the
  // deleted id was dropped.
  EXPECT_TRUE(ids.contains(QStringLiteral("msg-chat-eva-%1").arg(last)));
}

// Deleted ids are held only while a read could still bring one back: while
// the thread is watched (its polls keep coming) or a read of it is under way.
TEST_F(RealtimeMergeTest, DeletedIdsAreHeldOnlyWhileTheThreadCanStillReadThem) {
  const QString chat = QStringLiteral("chat-eva");
  Subscription watching = api->watchMessages(chat).listen([](const QList<Message>&) {});
  emitAndSettle(MessageDeletedEvent{chat, QStringLiteral("msg-gone"), 1});
  processEventsUntil([&] { return !api->polling(chat); }, 20s);
  // Polling has stopped by now, but the subscription is still open and that alone keeps the id
  // held.
  EXPECT_EQ(api->heldDeleted(chat), 1);
  watching.cancel();
  // Letting go of the ids need not happen inside cancel(), so the test waits for the count to
  // reach 0.
  processEventsUntil([&] { return api->heldDeleted(chat) == 0; }, 20s);
  EXPECT_EQ(api->heldDeleted(chat), 0);
}

TEST_F(RealtimeMergeTest, AQuoteGoesWithTheMessageDeletedForEveryone) {
  auto replyTo = [](Message reply, const QString& quotedId) {
    reply.replyTo = QuotedMessage{quotedId, PersonRef{QStringLiteral("user-anna"), QStringLiteral("Anna")},
                                  MessageContent(TextContent{QStringLiteral("first")})};
    return reply;
  };
  const QString r1 = clientIdForServerMessage(QStringLiteral("r1"));
  const QString r2 = clientIdForServerMessage(QStringLiteral("r2"));
  const QString elsewhere = clientIdForServerMessage(QStringLiteral("r3"));
  // r1 quotes m1 in its own chat, r2 quotes m9, which this test never stores, and r3 quotes the id
  // m1 from chat-bruno. Only r1 may lose its quote when m1 is deleted in kChat.
  wait(db->messagesDao().upsertMessages(
      {replyTo(stored(kChat, QStringLiteral("r1"), kMe, QStringLiteral("agreed")), QStringLiteral("m1")),
       replyTo(stored(kChat, QStringLiteral("r2"), kMe, QStringLiteral("and this")), QStringLiteral("m9")),
       replyTo(stored(QStringLiteral("chat-bruno"), QStringLiteral("r3"), kMe, QStringLiteral("same id")),
               QStringLiteral("m1"))}));

  // The deletion reaches this device: the reply keeps its words and loses the quote.
  emitAndSettle(MessageDeletedEvent{kChat, QStringLiteral("m1"), 7});
  ASSERT_TRUE(row(r1).has_value());
  EXPECT_FALSE(row(r1)->replyTo.has_value());
  EXPECT_EQ(textOf(r1), QStringLiteral("agreed"));
  EXPECT_TRUE(row(elsewhere)->replyTo.has_value()) << "a quote in another chat stays";

  // The deletion passed this device by: a copy of the reply that marks its quote
  // deleted takes the stored quote away.
  MessageResponseDto copy = wire(kChat, QStringLiteral("r2"), kMe, QStringLiteral("and this"), kT0.addSecs(30));
  copy.replyTo = MessageReplyDto{QStringLiteral("m9"), 3, MessageTypeDto::text, std::nullopt, std::nullopt, true};
  emitAndSettle(MessageUpdatedEvent{copy});
  ASSERT_TRUE(row(r2).has_value());
  EXPECT_FALSE(row(r2)->replyTo.has_value());
}

TEST_F(RealtimeMergeTest, TypingExpiresAndStopsWithTheirMessage) {
  // Keeps every set the stream gives out, not just the latest, so a needless repeat would show up
  // in the final count.
  QList<QSet<QString>> sets;
  Subscription typing = api->watchTyping(kChat).listen([&](const QSet<QString>& people) { sets.append(people); });
  feed->eventsOut.add(TypingEvent{kChat, QStringLiteral("user-anna"), true});
  // Neither this repeat nor the event about kMe below may produce a new set: the first changes
  // nothing, and one's own typing is not shown.
  feed->eventsOut.add(TypingEvent{kChat, QStringLiteral("user-anna"), true});
  feed->eventsOut.add(TypingEvent{kChat, kMe, true});
  // Has to be an assertion that ends the test, because sets.last() below needs a list that is not
  // empty.
  ASSERT_EVENTUALLY(sets.size() >= 2);
  EXPECT_EQ(sets.last(), QSet<QString>{QStringLiteral("user-anna")});
  // No event says that Anna stopped typing; the arrival of her message is what has to clear her.
  feed->eventsOut.add(
      MessageNewEvent{wire(kChat, QStringLiteral("m9"), QStringLiteral("user-anna"), QStringLiteral("hi"), kT0)});
  ASSERT_EVENTUALLY(sets.last().isEmpty());
  // Three sets in all: the one at the start, the one with Anna and the empty one after her
  // message.
  EXPECT_EQ(sets.size(), 3);
}

}  // namespace
}  // namespace talvio::messagestest
