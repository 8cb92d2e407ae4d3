/*
 * Tests how a thread is read from the server, kept in the store and paged. ThreadSyncTest seeds
 * messages on the test server and reads them either through the api or through the repository,
 * which can also answer from the store; comparing seqs then shows up holes. ThreadPageWriterTest
 * hands pages straight to the writer and looks at commits, rows and chat previews. What was read
 * before can change where a later page comes from, so tests reset or forget that state between
 * steps.
 */
#include "message_backend.h"

#include "support/log_capture.h"

#include "core/db/talvio_schema.h"
#include "features/messages/data/thread_page_writer.h"
#include "shared/store/daos/chats_dao.h"

#include <algorithm>

namespace talvio::messagestest {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

const QString kLong = QStringLiteral("chat-eva");

QList<qint64> seqsOf(const QList<Message>& messages) {
  QList<qint64> seqs;
  for (const Message& m : messages) {
    // Messages without a seq are skipped, and the result is sorted so that lists compare equal
    // whatever order they arrived in.
    if (m.seq) seqs.append(*m.seq);
  }
  std::sort(seqs.begin(), seqs.end());
  return seqs;
}

class ThreadSyncTest : public MessageBackendTest {
 protected:
  // Appends `count` messages to the chat on the server; returns the last seq.
  qint64 seed(const QString& chatId, int count, std::vector<int> deleted = {}) {
    const auto added = server().control("POST", QStringLiteral("/control/messages"),
                                        {{"chatId", chatId.toStdString()}, {"count", count}, {"deleted", deleted}});
    return added.at("last").get<qint64>();
  }

  // Every message the server has for the chat, read without touching the store's watermark.
  QList<Message> everything(const QString& chatId, qint64 lastSeq) {
    QList<Message> all;
    // The cursor is exclusive, so it starts one above the newest seq. Each page runs from new to
    // old, and the seq of its last message becomes the next cursor.
    qint64 before = lastSeq + 1;
    while (before > 1) {
      const auto page = wait(api->loadEarlier(chatId, MessageCursor{QString(), before}));
      if (!page.ok() || page.ok()->value.isEmpty()) break;
      all += page.ok()->value;
      before = *page.ok()->value.last().seq;
    }
    // Drops the range these reads may have noted. Otherwise a later read could take the store as
    // complete where it holds nothing.
    watermarks->forget(chatId);
    return all;
  }

  // Holds the thread open and scrolls up until the start; the seqs the thread then shows.
  QList<qint64> scrollToTop(const QString& chatId, qsizetype expected) {
    QList<Message> shown;
    Subscription watching = repository->watchMessages(chatId).listen([&](const QList<Message>& list) { shown = list; });
    EXPECT_TRUE(processEventsUntil([&] { return !shown.isEmpty(); }, 15s));
    // The number of rounds is bounded so that a thread which never reaches its start fails the
    // comparison and does not hang the test.
    for (int round = 0; round < 20; ++round) {
      std::optional<MessageCursor> cursor;
      // Searches from the old end of the list for the first message that yields a cursor, and
      // passes over those that yield none.
      for (auto it = shown.rbegin(); it != shown.rend() && !cursor; ++it) cursor = MessageCursor::before(*it);
      if (!cursor) break;
      const auto page = wait(repository->loadEarlier(chatId, *cursor));
      EXPECT_TRUE(page.ok()) << page.toString().toStdString();
      if (!page.ok() || page.ok()->value.isEmpty()) break;
      const qsizetype before = shown.size();
      // The page can return before the watched list shows it. Without this wait the next round
      // could ask again with the same cursor. The wait is short because a page may also add
      // nothing new.
      processEventsUntil([&] { return shown.size() > before; }, 3s);
    }
    // The newest page arrives with the thread read, which may come last.
    processEventsUntil([&] { return seqsOf(shown).size() >= expected; }, 10s);
    watching.cancel();
    return seqsOf(shown);
  }
};

// Which messages the thread shows after scrolling to the top, whatever the
// store held before: a cached page is served only where it has no hole.
TEST_F(ThreadSyncTest, ScrollingUpShowsEveryMessageWhateverTheStoreHeld) {
  struct Scenario {
    const char* name;
    int count;
    std::vector<int> deleted;
    // Seq ranges (inclusive) of the server's messages already stored.
    std::vector<std::pair<int, int>> stored;
  };
  // In the second case seqs 1 to 40 and 90 to 110 are stored, so 41 to 89 and 111 to 160 have to
  // come from the server. Serving the island as if it followed the newest page would lose 111 to
  // 160.
  const std::vector<Scenario> scenarios = {
      {"empty store", 160, {}, {}},
      {"an island far below the newest page", 160, {}, {{1, 40}, {90, 110}}},
      {"a hole inside an otherwise full store", 160, {}, {{1, 60}, {75, 160}}},
      {"deleted messages inside the hole", 160, {20, 21, 22, 70, 71}, {{1, 30}, {100, 130}}},
  };
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    // Server, store and running client all start afresh, so no scenario sees the messages of the
    // one before.
    resetServer();
    wait(db->messagesDao().deleteForChats({kLong}));
    restart();
    const qint64 last = seed(kLong, scenario.count, scenario.deleted);
    const QList<Message> all = everything(kLong, last);
    QList<Message> preset;
    QList<qint64> expected;
    for (const Message& m : all) {
      // The expected seqs come from the server's own answer, so the deleted ones need no special
      // handling here.
      expected.append(*m.seq);
      for (const auto& [from, to] : scenario.stored) {
        if (*m.seq >= from && *m.seq <= to) preset.append(m);
      }
    }
    std::sort(expected.begin(), expected.end());
    wait(db->messagesDao().upsertMessages(preset));
    // Restarts once the rows are in place, so the thread opens on a store that was filled before
    // it started.
    restart();
    EXPECT_EQ(scrollToTop(kLong, expected.size()), expected);
  }
}

TEST_F(ThreadSyncTest, AFullPageOfDeletedMessagesLooksFurtherBack) {
  std::vector<int> deleted;
  // Seeding zero messages adds nothing and returns the current last seq, so one more is the first
  // seq of the next batch.
  const qint64 first = seed(kLong, 0) + 1;
  // Marks all but the first five of the sixty messages as deleted. If first were 1, seqs 1 to 5
  // would stay and 6 to 60 would be gone.
  for (int seq = static_cast<int>(first) + 5; seq < static_cast<int>(first) + 60; ++seq) deleted.push_back(seq);
  const qint64 last = seed(kLong, 60, deleted);
  QList<Message> shown;
  Subscription watching = repository->watchMessages(kLong).listen([&](const QList<Message>& list) { shown = list; });
  ASSERT_TRUE(processEventsUntil([&] { return !shown.isEmpty(); }, 15s));
  watching.cancel();
  // The newest visible messages are the five before the deleted run.
  EXPECT_EQ(seqsOf(shown).last(), first + 4);
  // Guards the set-up: the chat really does go on past the newest message that is shown.
  EXPECT_LT(first + 4, last);
}

TEST_F(ThreadSyncTest, LoadEarlierFromTheFirstMessageIsTheStartOfTheChat) {
  // Nothing can come before seq 1, so the answer is an empty page and not an error, although the
  // id names no message.
  const auto page = wait(api->loadEarlier(kChat, MessageCursor{QStringLiteral("any"), 1}));
  ASSERT_TRUE(page.ok());
  EXPECT_TRUE(page.ok()->value.isEmpty());
  // Without a seq the position has to be found through the id, and an id nobody knows is reported
  // as not found.
  const auto unknown = wait(api->loadEarlier(kChat, MessageCursor{QStringLiteral("nobody-knows"), std::nullopt}));
  ASSERT_TRUE(unknown.err());
  EXPECT_TRUE(unknown.err()->failure.is<AppFailureNotFound>());
}

TEST_F(ThreadSyncTest, OfflineLoadEarlierServesTheCacheOrFailsWithNetwork) {
  const qint64 last = seed(kLong, 30);
  const QList<Message> all = everything(kLong, last);
  // The list runs from new to old, so this stores the eleven newest messages only.
  wait(db->messagesDao().upsertMessages(all.mid(0, 11)));
  // Goes offline only now, since seeding and reading the messages needed the server.
  online->value.set(false);
  const Message anchor = all.first();
  const auto page = wait(repository->loadEarlier(kLong, *MessageCursor::before(anchor)));
  ASSERT_TRUE(page.ok());
  // The anchor is itself one of the eleven stored rows, which leaves ten older ones to serve.
  EXPECT_EQ(page.ok()->value.size(), 10);
  // Nothing older than this message is stored. Offline that must be a network failure, because an
  // empty page would read as the start of the chat.
  const auto none = wait(repository->loadEarlier(kLong, *MessageCursor::before(all.last())));
  ASSERT_TRUE(none.err());
  EXPECT_TRUE(none.err()->failure.is<AppFailureNetwork>());
}

// The thread mirrors' writer: what is handed over together shares one commit.
class ThreadPageWriterTest : public MessageBackendTest {
 protected:
  static Message posted(const QString& chatId, const QString& serverId, qint64 sentOffsetMs,
                        const QString& sender = kMe) {
    Message m;
    m.clientId = QStringLiteral("srv-") + serverId;
    m.id = serverId;
    m.chatId = chatId;
    m.senderId = sender;
    // The offset in milliseconds orders the messages. No seq is set, so the sent time alone places
    // them in the thread.
    m.sentAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL + sentOffsetMs, Qt::UTC);
    m.status = MessageStatus::sent;
    m.content = TextContent{QStringLiteral("text of ") + serverId};
    return m;
  }

  QStringList storedIn(const QString& chatId) {
    QStringList ids;
    for (const Message& m : wait(db->messagesDao().messagesForChat(chatId, std::nullopt, 100))) ids.append(*m.id);
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  // Counts the change sets that touch the message table, however many rows each of them holds.
  int messageCommits = 0;
};

TEST_F(ThreadPageWriterTest, PagesOfSeveralChatsHandedOverTogetherShareOneCommitInOrder) {
  const QString a = QStringLiteral("chat-a");
  const QString b = QStringLiteral("chat-b");
  // The chats are stored first because the previews checked at the end are read from their rows.
  for (const QString& id : {a, b}) {
    Chat chat;
    chat.id = id;
    chat.kind = GroupChatKind{QStringLiteral("Group ") + id};
    chat.updatedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL, Qt::UTC);
    wait(db->chatsDao().upsertChat(chat));
  }
  // Listening starts after the chats are stored, and the filter on the table leaves out commits
  // that only touch other tables.
  Subscription commits = db->executor().changes().listen([this](const ChangeSet& changes) {
    if (changes.tables().contains(TalvioSchema::cachedMessages)) ++messageCommits;
  });
  auto writer = ThreadPageWriter::create(cache);
  // Chat a's second page is open-ended from an older time: it replaces the first page's row.
  std::vector<QCoro::Task<>> writes;
  // The tasks are collected and not awaited one by one. Waiting here would let this page commit
  // before the others were handed over, and there would be more than one commit.
  writes.push_back(writer->write(a, {posted(a, QStringLiteral("a2"), 2000)}));
  writes.push_back(writer->write(b, {posted(b, QStringLiteral("b1"), 1000), posted(b, QStringLiteral("b2"), 3000)}));
  writes.push_back(writer->write(a, {posted(a, QStringLiteral("a1"), 1000)}));
  for (QCoro::Task<>& write : writes) wait(std::move(write));
  EXPECT_EQ(messageCommits, 1);
  EXPECT_EQ(storedIn(a), QStringList{QStringLiteral("a1")});
  EXPECT_EQ(storedIn(b), (QStringList{QStringLiteral("b1"), QStringLiteral("b2")}));
  // Each chat's preview follows its newest stored message, after all of its pages.
  const std::optional<Chat> chatA = wait(db->chatsDao().chat(a));
  const std::optional<Chat> chatB = wait(db->chatsDao().chat(b));
  ASSERT_TRUE(chatA && chatA->lastMessage && chatB && chatB->lastMessage);
  // The preview shows a1 although a2 was sent later, because the second page had removed a2 by the
  // time the preview was set.
  EXPECT_EQ(chatA->lastMessage->sentAt, posted(a, QStringLiteral("a1"), 1000).sentAt);
  EXPECT_EQ(chatB->lastMessage->sentAt, posted(b, QStringLiteral("b2"), 3000).sentAt);
}

TEST_F(ThreadPageWriterTest, APageThatCannotBeStoredFailsAloneAndTheOthersAreKept) {
  const QString a = QStringLiteral("chat-a");
  const QString b = QStringLiteral("chat-b");
  // Two rows of one server id under different client ids break the store's unique key.
  Message twin = posted(b, QStringLiteral("b1"), 2000);
  twin.clientId = QStringLiteral("another-client-id");
  auto writer = ThreadPageWriter::create(cache);
  auto good = writer->write(a, {posted(a, QStringLiteral("a1"), 1000)});
  auto bad = writer->write(b, {posted(b, QStringLiteral("b1"), 1000), twin});
  // This page stands behind the failing one, so it shows that a failure does not hold up what was
  // handed over after it. It repeats a1 under the same client id, which updates the row and breaks
  // no key.
  auto later = writer->write(a, {posted(a, QStringLiteral("a1"), 1000), posted(a, QStringLiteral("a2"), 3000)});
  EXPECT_NO_THROW(wait(std::move(good)));
  EXPECT_ANY_THROW(wait(std::move(bad)));
  EXPECT_NO_THROW(wait(std::move(later)));
  EXPECT_EQ(storedIn(a), (QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));
  // The first row of the bad page would have been fine by itself, but a page is stored whole or
  // not at all.
  EXPECT_TRUE(storedIn(b).isEmpty());
}

}  // namespace
}  // namespace talvio::messagestest
