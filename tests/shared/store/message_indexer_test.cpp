// New message texts are indexed in the background once writes pause, and a
// queue left by an earlier run is indexed after the store opens again.
#include "shared/store/daos/messages_dao.h"
#include "shared/store/message_corpus.h"
#include "shared/store/message_indexer.h"
#include "shared/store/store_fixture.h"
#include "support/eventually.h"
#include "support/fake_clock.h"

#include <sqlcipher/sqlite3.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// Drives the store's background indexer with a fake clock: each test writes messages through the
// DAO, moves time_ forward and then counts what is left in the queue or found in the two indexes.
// The counts run on the store's own executor, so they see the database as the indexer left it.
class MessageIndexerTest : public StoreTest {
 protected:
  void SetUp() override { db_ = openReady(); }

  // The statement must give one integer: std::get throws for null, text or a real number.
  std::int64_t count(const QString& sql) {
    return resultOf(db_->executor().run([sql](SqlConnection& c) { return std::get<std::int64_t>(c.scalar(sql)); }));
  }
  std::int64_t queued() { return count(QStringLiteral("SELECT count(*) FROM message_index_queue")); }
  // Rows of message_fts, and hits of a common word in each index.
  std::int64_t indexedRows() { return count(QStringLiteral("SELECT count(*) FROM message_fts_docsize")); }
  std::int64_t hits(const QString& index) {
    // Words are in rank order, so this finds a frequent one. Rank 0 is a single syllable of at
    // most three letters, and rank 1 has two syllables of two or three letters each, so rank 1 is
    // taken.
    const QString common = *std::find_if(corpus_.words().begin(), corpus_.words().end(),
                                         [](const QString& word) { return word.size() >= 4; });
    return count(QStringLiteral("SELECT count(*) FROM %1 WHERE %1 MATCH '\"%2\"'").arg(index, common));
  }

  FakeTime time_;
  // The fixed default seed gives each test the same texts on every run.
  corpus::MessageCorpus corpus_{{.vocabulary = 300}};
  std::shared_ptr<TalvioDatabase> db_;
};

TEST_F(MessageIndexerTest, IndexesInChunksOnceWritesPause) {
  // More rows than one chunk, in pages that keep coming.
  const QList<Message> messages = corpus_.chatMessages(0, MessageIndexer::chunkRows + 500);
  const qsizetype half = messages.size() / 2;
  resultOf(db_->messagesDao().upsertMessages(messages.mid(0, half)));
  time_.advance(MessageIndexer::quietPeriod - 100ms);
  resultOf(db_->messagesDao().upsertMessages(messages.mid(half)));
  time_.advance(MessageIndexer::quietPeriod - 100ms);
  // Almost two quiet periods have passed since the first write, yet nothing is indexed, because
  // the second write started the wait again.
  EXPECT_EQ(queued(), messages.size());

  time_.advance(100ms);
  EXPECT_EVENTUALLY_EQ(queued(), 0);
  EXPECT_EQ(indexedRows(), messages.size());
  EXPECT_GT(hits(QStringLiteral("message_fts")), 0);
  EXPECT_EQ(hits(QStringLiteral("message_search")), hits(QStringLiteral("message_fts")));
}

TEST_F(MessageIndexerTest, WritesThatNeverPauseAreIndexedAfterTheLongestWait) {
  const QList<Message> messages = corpus_.chatMessages(3, 200);
  const auto step = MessageIndexer::quietPeriod - 100ms;
  // Dividing durations drops the remainder, so the writes - 1 steps of the loop end at least one
  // step before longestWait.
  const int writes = static_cast<int>(MessageIndexer::longestWait / step);
  for (int i = 0; i < writes - 1; ++i) {
    // Each round needs ten new messages. The 200 messages last for 20 rounds; beyond that mid()
    // returns fewer and the count below no longer holds.
    resultOf(db_->messagesDao().upsertMessages(messages.mid(i * 10, 10)));
    time_.advance(step);
  }
  EXPECT_EQ(queued(), (writes - 1) * 10);
  time_.advance(step);
  EXPECT_EVENTUALLY_EQ(queued(), 0);
}

TEST_F(MessageIndexerTest, AQueueLeftByAnEarlierRunIsIndexedAfterOpening) {
  resultOf(db_->messagesDao().upsertMessages(corpus_.chatMessages(1, 200)));
  closeAll();
  db_ = openReady();
  // The queue is a table in the store, so it outlives closing. Nothing is written after reopening,
  // which leaves the first look as the only trigger.
  EXPECT_EQ(queued(), 200);
  time_.advance(MessageIndexer::firstLook);
  EXPECT_EVENTUALLY_EQ(queued(), 0);
}

TEST_F(MessageIndexerTest, MergingSegmentsComesToAnEndAndKeepsEveryHit) {
  // One segment per index for each small catch-up.
  const QList<Message> messages = corpus_.chatMessages(2, 40 * 25);
  for (qsizetype start = 0; start < messages.size(); start += 25) {
    resultOf(db_->messagesDao().upsertMessages(messages.mid(start, 25)));
    resultOf(db_->messagesDao().indexQueued());
  }
  const std::int64_t before = hits(QStringLiteral("message_search"));
  // A true result asks for another step. The cap of 100 keeps a merge that never finishes from
  // hanging the test.
  int steps = 0;
  while (steps < 100 && resultOf(db_->messagesDao().mergeIndexSegments())) ++steps;
  EXPECT_GE(steps, 1);
  EXPECT_LT(steps, 100);
  EXPECT_EQ(hits(QStringLiteral("message_search")), before);
  EXPECT_EQ(hits(QStringLiteral("message_fts")), before);
  // These FTS5 commands make the statement fail when an index contradicts itself, which equal hit
  // counts alone could not show.
  resultOf(db_->executor().run([](SqlConnection& c) {
    c.exec(QStringLiteral("INSERT INTO message_fts(message_fts) VALUES ('integrity-check')"));
    c.exec(QStringLiteral("INSERT INTO message_search(message_search) VALUES ('integrity-check')"));
  }));
}

// SQLite instructions (in hundreds) that indexing one newly queued row takes.
std::int64_t stepsToIndexOneRow(TalvioDatabase& db, Message message, const QString& id) {
  // A new id makes this a new row, while the text stays the same for both measurements.
  message.clientId = id;
  message.id = id;
  resultOf(db.messagesDao().upsertMessages({std::move(message)}));
  return resultOf(db.executor().run([](SqlConnection& c) {
    std::int64_t steps = 0;
    // SQLite calls the handler about every 100 virtual machine instructions; returning 0 lets the
    // statement go on. The upsert has finished by now, so its work is not counted.
    sqlite3_progress_handler(
        c.handle(), 100,
        [](void* counter) {
          ++*static_cast<std::int64_t*>(counter);
          return 0;
        },
        &steps);
    MessagesDao::indexQueuedIn(c, MessageIndexer::chunkRows);
    // The handler points at the local steps, so it must be removed before the lambda returns.
    sqlite3_progress_handler(c.handle(), 0, nullptr, nullptr);
    return steps;
  }));
}

TEST_F(MessageIndexerTest, AChunkReadsItsOwnRowsOnlyHoweverLargeTheStore) {
  const QList<Message> stored = corpus_.chatMessages(4, 5'000);
  const Message late = corpus_.chatMessages(5, 1).front();
  resultOf(db_->messagesDao().upsertMessages(stored.mid(0, 10)));
  // The queue must be empty before measuring, or the measured call would index these rows too.
  resultOf(db_->messagesDao().indexQueued());
  const std::int64_t small = stepsToIndexOneRow(*db_, late, QStringLiteral("late-1"));

  // Five thousand rows to write and index: a busy machine may take a while.
  resultOf(db_->messagesDao().upsertMessages(stored.mid(10)), 60s);
  resultOf(db_->messagesDao().indexQueued(), 60s);
  const std::int64_t large = stepsToIndexOneRow(*db_, late, QStringLiteral("late-2"));
  EXPECT_EQ(queued(), 0);
  // Doubling leaves room for deeper trees, and the 10 for tiny counts: a small of 3 allows up to
  // 15.
  EXPECT_LT(large, 2 * small + 10);
}

}  // namespace
}  // namespace talvio
