/*
 * Checks that a sync cursor survives a save and read as the same instant, is overwritten whole by
 * the next save, and is gone after deletion by chat.
 */
#include "shared/store/daos/sync_cursors_dao.h"
#include "shared/store/store_fixture.h"

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class SyncCursorsDaoTest : public StoreTest {
 protected:
  void SetUp() override { db_ = openReady(); }
  SyncCursorsDao& dao() { return db_->syncCursorsDao(); }
  std::shared_ptr<TalvioDatabase> db_;
};

TEST_F(SyncCursorsDaoTest, SavedCursorsReadBackInUtcAndTheLastSaveWins) {
  // An offset of one hour makes this 09:00:00.123 UTC, so a lost offset or lost milliseconds would
  // show.
  const QDateTime local = QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0, 123), Qt::OffsetFromUTC, 3600);
  resultOf(dao().save(QStringLiteral("c1"), SyncCursor{QStringLiteral("m9"), local}));
  auto read = resultOf(dao().cursor(QStringLiteral("c1")));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->afterId, QStringLiteral("m9"));
  EXPECT_EQ(read->since.toMSecsSinceEpoch(), local.toMSecsSinceEpoch());
  EXPECT_EQ(read->since.timeSpec(), Qt::UTC);

  // Saving without an id must clear the stored m9, not keep it.
  resultOf(dao().save(QStringLiteral("c1"), SyncCursor{std::nullopt, local.addSecs(5)}));
  read = resultOf(dao().cursor(QStringLiteral("c1")));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->afterId, std::nullopt);
  EXPECT_EQ(resultOf(dao().cursor(QStringLiteral("other"))), std::nullopt);

  EXPECT_EQ(resultOf(dao().deleteForChats({})), 0);
  // Counts deleted rows, not ids asked for: just c1 has one.
  EXPECT_EQ(resultOf(dao().deleteForChats({QStringLiteral("c1"), QStringLiteral("other")})), 1);
  EXPECT_EQ(resultOf(dao().cursor(QStringLiteral("c1"))), std::nullopt);
}

}  // namespace
}  // namespace talvio
