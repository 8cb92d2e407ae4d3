/*
 * Checks how the store's executor runs jobs against its SqlConnection and how it reports their
 * outcome. A job is a function handed to run or transaction, and resultOf waits for its value or
 * rethrows its failure, so a test always knows whether a write has finished. Watchers are tested
 * by counting what they emit while the event loop runs. The last test builds executors directly,
 * without the fixture, to look at the step that comes before the connection is opened.
 */
#include "core/db/database_error.h"
#include "shared/store/store_fixture.h"
#include "support/event_loop.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <stdexcept>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class QueryExecutorTest : public StoreTest {
 protected:
  void SetUp() override { db_ = openReady(); }
  QueryExecutor& executor() { return db_->executor(); }
  void write(const QString& sql) {
    // The text is captured by value because the job can outlive this call's argument. Waiting on
    // the result keeps successive writes in order and turns a failed statement into a test
    // failure.
    resultOf(executor().run([sql](SqlConnection& c) { c.execute(sql); }));
  }
  std::shared_ptr<TalvioDatabase> db_;
};

TEST_F(QueryExecutorTest, WatchEmitsTheCurrentResultThenOncePerRealChange) {
  auto count = [](SqlConnection& c) {
    return c.select(QStringLiteral("SELECT chat_id FROM sync_cursors WHERE since_ms > 0")).size();
  };
  QList<std::size_t> seen;
  Subscription sub =
      executor().watch({QStringLiteral("sync_cursors")}, count).listen([&](std::size_t n) { seen.append(n); });
  // The first result has to arrive before anything is written; otherwise the first count might
  // already include the insert and the 0 would be missing.
  ASSERT_TRUE(processEventsUntil([&] { return seen.size() == 1; }));

  write(QStringLiteral("INSERT INTO sync_cursors VALUES ('a', 1, NULL)"));
  // A change that leaves the result as it was, a no-op write and a write elsewhere emit nothing.
  write(QStringLiteral("UPDATE sync_cursors SET after_id = 'x' WHERE chat_id = 'a'"));
  write(QStringLiteral("UPDATE sync_cursors SET since_ms = 2 WHERE chat_id = 'nobody'"));
  write(QStringLiteral("INSERT INTO cached_pins VALUES ('a', '[]', 1)"));
  // This raises the count from 1 to 2 and marks the end of the quiet writes: an emission they
  // caused wrongly would stand before the 2 in the list.
  write(QStringLiteral("INSERT INTO sync_cursors VALUES ('b', 1, NULL)"));
  ASSERT_TRUE(processEventsUntil([&] { return seen.size() >= 3; }));
  // The condition is never true, so this just runs the event loop for 50 ms to let a surplus
  // emission show itself.
  processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(seen, (QList<std::size_t>{0, 1, 2}));

  sub.cancel();
  // The count falls from 2 to 0 here, which a listener still attached would be told.
  write(QStringLiteral("DELETE FROM sync_cursors"));
  processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(seen.size(), 3);
}

TEST_F(QueryExecutorTest, AFailedTransactionWritesNothingAndWakesNoWatcher) {
  int emissions = 0;
  Subscription sub =
      executor()
          .watch({QStringLiteral("sync_cursors")},
                 [](SqlConnection& c) { return c.select(QStringLiteral("SELECT * FROM sync_cursors")).size(); })
          .listen([&](std::size_t) { ++emissions; });
  ASSERT_TRUE(processEventsUntil([&] { return emissions == 1; }));
  EXPECT_THROW(resultOf(executor().transaction([](SqlConnection& c) {
                 // This insert succeeds on its own; it disappears because the exception from the
                 // next one leaves the transaction and rolls both back.
                 c.execute(QStringLiteral("INSERT INTO sync_cursors VALUES ('a', 1, NULL)"));
                 c.execute(QStringLiteral("INSERT INTO sync_cursors VALUES ('a', 2, NULL)"));  // duplicate key
               })),
               DatabaseException);
  EXPECT_EQ(resultOf(executor().run(
                [](SqlConnection& c) { return c.select(QStringLiteral("SELECT * FROM sync_cursors")).size(); })),
            0u);
  processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(emissions, 1);
}

TEST_F(QueryExecutorTest, ValuesAreBoundNeverSpliced) {
  const QString hostile = QStringLiteral("x'); DROP TABLE sync_cursors; --");
  // The same text goes in as chat_id and as after_id. Spliced into the statement, its quote and
  // bracket would end the VALUES list and the rest would run as SQL.
  resultOf(executor().run([hostile](SqlConnection& c) {
    c.execute(QStringLiteral("INSERT INTO sync_cursors VALUES (?, 1, ?)"), {hostile, hostile});
  }));
  const auto rows = resultOf(
      executor().run([](SqlConnection& c) { return c.select(QStringLiteral("SELECT after_id FROM sync_cursors")); }));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows.front().text(QStringLiteral("after_id")), hostile);
}

TEST_F(QueryExecutorTest, CallsAfterCloseFail) {
  resultOf(db_->close());
  EXPECT_THROW(resultOf(executor().run([](SqlConnection& c) { return c.userVersion(); })), DatabaseClosedException);
}

// What runs before the opening sees no connection and no file; every job
// comes after it, and a failure there stops the connection from ever opening.
TEST(QueryExecutorOpening, TheStepBeforeTheOpeningRunsFirstAndItsFailureFailsEveryJob) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("store.sqlite"));
  const MigrationStrategy schema{1, [](SqlConnection& c) { c.execute(QStringLiteral("CREATE TABLE t (x)")); }, {}};

  // Starts as true so that the check below also fails if the step never runs.
  bool fileExistedBefore = true;
  auto ready = QueryExecutor::create(path, {}, schema, {}, [&] { fileExistedBefore = QFileInfo::exists(path); });
  // Waiting for a job guarantees that the step has finished before its flag is read. The version
  // is 1 because the schema was created before the job ran.
  EXPECT_EQ(resultOf(ready->run([](SqlConnection& c) { return c.userVersion(); })), 1);
  EXPECT_FALSE(fileExistedBefore);
  resultOf(ready->close());

  const QString failing = dir.filePath(QStringLiteral("other.sqlite"));
  auto broken = QueryExecutor::create(failing, {}, schema, {}, [] { throw std::runtime_error("assessment failed"); });
  // Two jobs, because the failure must be kept and given to later callers too, not used up by the
  // first.
  for (int job = 0; job < 2; ++job) {
    try {
      resultOf(broken->run([](SqlConnection& c) { return c.userVersion(); }));
      ADD_FAILURE() << "job " << job << " ran without an opening";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "assessment failed");
    }
  }
  EXPECT_FALSE(QFileInfo::exists(failing));
  resultOf(broken->close());
}

}  // namespace
}  // namespace talvio
