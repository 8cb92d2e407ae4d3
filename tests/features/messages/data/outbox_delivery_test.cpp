/*
 * Follows messages from the repository through the stored row and the outbox entry to the backend,
 * and checks that the three agree at the end. `send` and `retry` return a stream that `drain`
 * collects, the sender started with `start` delivers the queued entries, and `row`, `outboxHead`
 * and `sentIds` show what is left in each place. The client id ties the three together and is what
 * prevents duplicates. Tests that need a broken state write it to the database before starting the
 * sender.
 */
#include "message_backend.h"

#include "support/eventually.h"

#include "core/db/sql_connection.h"
#include "support/log_capture.h"

namespace talvio::messagestest {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

QList<MessageStatus> statusesOf(const QList<Message>& messages) {
  QList<MessageStatus> statuses;
  for (const Message& m : messages) statuses.append(m.status);
  return statuses;
}

// Counts how often the backend's record holds this client id; each comparison adds 0 or 1. A
// result above 1 would mean the message was taken twice.
int acceptedCount(const nlohmann::json& sent, const QString& clientId) {
  int count = 0;
  for (const auto& item : sent) count += item.at("clientMessageId").get<std::string>() == clientId.toStdString();
  return count;
}

class OutboxDeliveryTest : public MessageBackendTest {};

TEST_F(OutboxDeliveryTest, ASentMessageGoesFromSendingToSentOnceAndLeavesNoEntry) {
  // The sender must be running, since the message reaches "sent" through it and `drain` waits for
  // that.
  sender->start();
  const QList<Message> seen = drain(repository->send(text(QStringLiteral("c-1"), QStringLiteral("Hello there"))));
  EXPECT_EQ(statusesOf(seen), (QList<MessageStatus>{MessageStatus::sending, MessageStatus::sent}));
  ASSERT_TRUE(seen.last().id.has_value());
  EXPECT_EQ(seen.last().clientId, QStringLiteral("c-1"));
  EXPECT_TRUE(outboxHead().isEmpty());

  // Sending the same client id again gives the stored row and queues nothing.
  const QList<Message> again = drain(repository->send(text(QStringLiteral("c-1"), QStringLiteral("Hello there"))));
  ASSERT_EQ(again.size(), 1);
  EXPECT_EQ(again.first().status, MessageStatus::sent);
  EXPECT_EQ(acceptedCount(sentIds(), QStringLiteral("c-1")), 1);
}

// Calls the API directly, without the store or the outbox, so it is the backend's own handling of
// a repeated client id that is tested. Resending after a lost answer depends on it.
TEST_F(OutboxDeliveryTest, TheBackendAnswersARepeatedClientIdWithTheFirstMessage) {
  const QList<Message> first = drain(api->send(text(QStringLiteral("c-twice"), QStringLiteral("one"))));
  const QList<Message> second = drain(api->send(text(QStringLiteral("c-twice"), QStringLiteral("one"))));
  ASSERT_EQ(first.size(), 1);
  ASSERT_EQ(second.size(), 1);
  EXPECT_EQ(first.first().id, second.first().id);
  EXPECT_EQ(acceptedCount(sentIds(), QStringLiteral("c-twice")), 1);
}

// A blank text or an unknown own user cannot be sent. The message is still stored as failed, so
// the user can see it, but no entry is queued and nothing reaches the backend.
TEST_F(OutboxDeliveryTest, UnsendableMessagesAreStoredFailedWithoutAnEntry) {
  sender->start();
  const QList<Message> blank = drain(repository->send(text(QStringLiteral("c-blank"), QStringLiteral("   "))));
  ASSERT_EQ(blank.size(), 1);
  EXPECT_EQ(blank.first().status, MessageStatus::failed);

  knowsMe = false;
  restart();
  const QList<Message> anonymous = drain(repository->send(text(QStringLiteral("c-anon"), QStringLiteral("hi"))));
  ASSERT_EQ(anonymous.size(), 1);
  EXPECT_EQ(anonymous.first().status, MessageStatus::failed);
  EXPECT_TRUE(outboxHead().isEmpty());
  EXPECT_TRUE(sentIds().empty());
}

TEST_F(OutboxDeliveryTest, AFailedWriteOfTheEntryLeavesAFailedRowNeverASendingOne) {
  // The outbox refuses every insert: the row must not be left "sending" alone.
  wait(db->executor().run([](SqlConnection& c) {
    // ABORT undoes the insert that fired the trigger and reports an error, which imitates a full
    // disk for the outbox while the message row can still be written.
    c.exec(
        QStringLiteral("CREATE TRIGGER outbox_store.refuse_outbox BEFORE INSERT ON outbox BEGIN SELECT RAISE(ABORT, 'full'); END"));
  }));
  const QList<Message> seen = drain(repository->send(text(QStringLiteral("c-lost"), QStringLiteral("keep me"))));
  ASSERT_EQ(seen.size(), 1);
  EXPECT_EQ(seen.first().status, MessageStatus::failed);
  EXPECT_EQ(row(QStringLiteral("c-lost"))->status, MessageStatus::failed);
  // The trigger has to go before the retry, because the retry writes a new entry and would be
  // refused in the same way.
  wait(db->executor().run([](SqlConnection& c) { c.exec(QStringLiteral("DROP TRIGGER outbox_store.refuse_outbox")); }));

  // A retry rebuilds the entry from the row and delivers it.
  sender->start();
  const QList<Message> retried = drain(repository->retry(QStringLiteral("c-lost")));
  EXPECT_EQ(retried.last().status, MessageStatus::sent);
}

TEST_F(OutboxDeliveryTest, ASendingRowWithoutEntryBecomesFailedAtStart) {
  Message orphan;
  orphan.clientId = QStringLiteral("c-orphan");
  orphan.chatId = kChat;
  orphan.senderId = kMe;
  orphan.sentAt = QDateTime::currentDateTimeUtc();
  orphan.status = MessageStatus::sending;
  orphan.content = TextContent{QStringLiteral("left behind by a crash")};
  // Writes the row straight to the table, with no outbox entry, which is the state a crash between
  // the two writes would leave behind. Nothing in the queue would ever finish such a row.
  wait(db->messagesDao().upsertMessages({orphan}));
  restart();
  sender->start();
  ASSERT_EVENTUALLY(row(QStringLiteral("c-orphan")).value_or(Message{}).status == MessageStatus::failed);
  // Failed, it can be discarded; a "sending" message cannot.
  EXPECT_TRUE(wait(repository->discard(QStringLiteral("c-orphan"))).ok());
  EXPECT_FALSE(row(QStringLiteral("c-orphan")).has_value());
}

TEST_F(OutboxDeliveryTest, AnUnreadableEntryFailsItsRowAndTheQueueGoesOn) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  Message broken;
  broken.clientId = QStringLiteral("c-broken");
  broken.chatId = kChat;
  broken.senderId = kMe;
  broken.sentAt = now;
  broken.status = MessageStatus::sending;
  broken.content = TextContent{QStringLiteral("payload lost")};
  wait(db->messagesDao().upsertMessages({broken}));
  // Raw SQL is used to get a payload that is not JSON into the queue. Its creation time is one
  // second back, so it stands ahead of the message sent below and would block it if it were not
  // dropped.
  wait(db->executor().run([now](SqlConnection& c) {
    c.execute(QStringLiteral("INSERT INTO outbox (client_id, chat_id, payload, created_at_ms) VALUES (?, ?, ?, ?)"),
              {QStringLiteral("c-broken"), kChat, QStringLiteral("{not json"), now.toMSecsSinceEpoch() - 1000});
  }));
  // The capture has to exist before the sender starts, or the warning about the dropped entry
  // could be missed.
  const LogCapture logs;
  sender->start();
  const QList<Message> next = drain(repository->send(text(QStringLiteral("c-after"), QStringLiteral("next one"))));
  EXPECT_EQ(next.last().status, MessageStatus::sent);
  EXPECT_EQ(row(QStringLiteral("c-broken"))->status, MessageStatus::failed);
  EXPECT_TRUE(logs.contains(QStringLiteral("talvio.outbox"), 900, QStringLiteral("dropped an unreadable entry: ")));
}

TEST_F(OutboxDeliveryTest, AnEntryWithoutAnswerHoldsOnlyItsOwnChat) {
  // Every send to the first chat fails for want of an answer; the other chat's message still goes.
  server().script(ScriptedAnswer{
      .method = QStringLiteral("POST"), .path = ApiMessageRepository::messagesPath(kChat), .status = 503, .times = 50});
  sender->start();
  // This stream is not drained, because the message stays at "sending" for as long as the backend
  // answers 503.
  auto held = repository->send(text(QStringLiteral("c-held"), QStringLiteral("waits")));
  const QList<Message> other =
      drain(repository->send(text(QStringLiteral("c-other"), QStringLiteral("goes"), QStringLiteral("chat-bruno"))));
  EXPECT_EQ(other.last().status, MessageStatus::sent);
  EXPECT_EQ(row(QStringLiteral("c-held"))->status, MessageStatus::sending);
  // The other chat finishing does not mean the first attempt here has been recorded, so the test
  // waits for the retry to be planned before reading its delay of 2000 ms.
  ASSERT_EVENTUALLY(sender->pendingRetry().has_value());
  EXPECT_EQ(*sender->pendingRetry(), 2000ms);
  const QList<OutboxEntry> head = outboxHead();
  ASSERT_EQ(head.size(), 1);
  // A 503 is recorded as no answer rather than a refusal, so the entry stays queued and the row is
  // not failed.
  EXPECT_EQ(head.first().lastError, QStringLiteral("no_answer"));
}

TEST_F(OutboxDeliveryTest, AConflictOnSendIsRetriedNotFailed) {
  server().script(ScriptedAnswer{
      .method = QStringLiteral("POST"), .path = ApiMessageRepository::messagesPath(kChat), .status = 409});
  sender->start();
  // The longer limit leaves room for the wait before the second attempt. The status list shows
  // that no "failed" appears in between.
  const QList<Message> seen = drain(repository->send(text(QStringLiteral("c-conflict"), QStringLiteral("again"))), 15s);
  EXPECT_EQ(statusesOf(seen), (QList<MessageStatus>{MessageStatus::sending, MessageStatus::sent}));
  EXPECT_EQ(acceptedCount(sentIds(), QStringLiteral("c-conflict")), 1);
}

TEST_F(OutboxDeliveryTest, ASendThatTimesOutIsAbortedAndItsLateAnswerNeverDuplicatesIt) {
  // The limit is set before `restart`, and 400 ms is well below the 1500 ms delay of the first
  // answer, so the first attempt is given up while its answer is still on the way.
  sendTimeout = 400ms;
  restart();
  // The first answer comes long after the sender gave up on it.
  server().script(ScriptedAnswer{
      .method = QStringLiteral("POST"), .path = ApiMessageRepository::messagesPath(kChat), .delayMs = 1500});
  sender->start();
  const QList<Message> seen = drain(repository->send(text(QStringLiteral("c-slow"), QStringLiteral("slow"))), 15s);
  EXPECT_EQ(seen.last().status, MessageStatus::sent);
  EXPECT_EQ(acceptedCount(sentIds(), QStringLiteral("c-slow")), 1);
  // Reads the chat's stored messages and counts those with the final server id. The backend having
  // one copy is not enough: the late answer could still have added a second row locally.
  const QList<Message> thread = wait(db->messagesDao().messagesForChat(kChat, std::nullopt, 100));
  int copies = 0;
  for (const Message& m : thread) copies += m.id == seen.last().id;
  EXPECT_EQ(copies, 1);
}

}  // namespace
}  // namespace talvio::messagestest
