/*
 * Tests a single SqlConnection directly, without an executor: which row changes it reports, how it
 * reuses prepared statements and what closing it leaves on disk. Changes gather as statements run
 * and are handed over by takeChanges, which also empties the record, so each test drains it before
 * the step it wants to observe. Statements are cached by their SQL text, which is why several
 * tests repeat exactly the same text after an error or a schema change.
 */
#include "core/db/database_error.h"
#include "core/db/sql_connection.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class SqlConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = std::make_unique<SqlConnection>(path());
    db_->exec(QStringLiteral("CREATE TABLE items (id TEXT PRIMARY KEY, chat_id TEXT NOT NULL)"));
    db_->exec(QStringLiteral("CREATE TABLE notes (body TEXT)"));
    // The three names are the table, its key column and the column holding the chat. The notes
    // table is left out on purpose, to show how an untracked table is reported.
    db_->trackRows({{QStringLiteral("items"), QStringLiteral("id"), QStringLiteral("chat_id")}});
    db_->takeChanges();
  }
  QString path() const { return dir_.filePath(QStringLiteral("test.db")); }
  void insert(const QString& id, const QString& chat) {
    db_->execute(QStringLiteral("INSERT INTO items VALUES (?, ?)"), {id, chat});
  }

  // Declared before the connection so that it is destroyed after it: the file is closed before its
  // directory is deleted.
  QTemporaryDir dir_;
  std::unique_ptr<SqlConnection> db_;
};

TEST_F(SqlConnectionTest, OnlyCommittedChangesAreReported) {
  // A rolled-back transaction leaves nothing.
  EXPECT_THROW(db_->transaction([&] {
    insert(QStringLiteral("a"), QStringLiteral("A"));
    throw std::runtime_error("cancelled");
  }),
               std::runtime_error);
  EXPECT_TRUE(db_->takeChanges().isEmpty());

  // A statement that fails inside a transaction that then commits takes back only its own rows.
  db_->transaction([&] {
    insert(QStringLiteral("a"), QStringLiteral("A"));
    // Row 'b' goes in first, then 'a' collides with the existing key and SQLite undoes the whole
    // statement. The record must drop 'b' as well, yet keep the 'a' inserted before it.
    EXPECT_THROW(db_->execute(QStringLiteral("INSERT INTO items VALUES ('b', 'A'), ('a', 'A')")), DatabaseException);
    db_->execute(QStringLiteral("INSERT INTO notes VALUES ('x')"));
  });
  ChangeSet changes = db_->takeChanges();
  EXPECT_EQ(changes.inserted(QStringLiteral("items")), QSet<QString>{QStringLiteral("a")});
  EXPECT_EQ(changes.rows().size(), 1u);
  EXPECT_EQ(changes.rows().front().chatId, QStringLiteral("A"));
  // An untracked table is reported as a table.
  EXPECT_TRUE(changes.tables().contains(QStringLiteral("notes")));

  // A replace is one update of the key; an update that moves the row names both chats.
  db_->execute(QStringLiteral("INSERT OR REPLACE INTO items VALUES ('a', 'A')"));
  db_->execute(QStringLiteral("UPDATE items SET chat_id = 'B' WHERE id = 'a'"));
  // A row that is inserted and deleted between two calls of takeChanges cancels out, so 'c' must
  // not appear at all.
  db_->execute(QStringLiteral("INSERT INTO items VALUES ('c', 'C')"));
  db_->execute(QStringLiteral("DELETE FROM items WHERE id = 'c'"));
  changes = db_->takeChanges();
  // Four statements come down to one entry: the replace and the move of 'a' merge, keeping the
  // first chat, A, as the previous one and the last, B, as the current one.
  ASSERT_EQ(changes.rows().size(), 1u);
  const RowChange& moved = changes.rows().front();
  EXPECT_EQ(moved.key, QStringLiteral("a"));
  EXPECT_EQ(moved.kind, RowChangeKind::updated);
  EXPECT_EQ(moved.chatId, QStringLiteral("B"));
  EXPECT_EQ(moved.previousChatId, QStringLiteral("A"));

  // Deleting every row reports each of them.
  insert(QStringLiteral("d"), QStringLiteral("D"));
  db_->takeChanges();
  // Without a WHERE clause SQLite may empty a table in one go without visiting its rows, so
  // reports made row by row would miss them. Both keys must be listed all the same.
  db_->execute(QStringLiteral("DELETE FROM items"));
  EXPECT_EQ(db_->takeChanges().removed(QStringLiteral("items")),
            (QSet<QString>{QStringLiteral("a"), QStringLiteral("d")}));
}

TEST_F(SqlConnectionTest, TablesOfAnAttachedStoreAreTrackedAndTheMainSchemaWinsANameBothHave) {
  SqlConnection db(dir_.filePath(QStringLiteral("main.db")));
  db.exec(QStringLiteral("CREATE TABLE items (id TEXT PRIMARY KEY, chat_id TEXT NOT NULL)"));
  db.execute(QStringLiteral("ATTACH DATABASE ? AS other"), {dir_.filePath(QStringLiteral("other.db"))});
  db.exec(QStringLiteral("CREATE TABLE other.items (id TEXT PRIMARY KEY, chat_id TEXT NOT NULL)"));
  db.exec(QStringLiteral("CREATE TABLE other.queued (client_id TEXT PRIMARY KEY, chat_id TEXT)"));
  // A table found in neither schema, here "missing", is accepted and does not stop the others from
  // being tracked.
  db.trackRows({{QStringLiteral("items"), QStringLiteral("id"), QStringLiteral("chat_id")},
                {QStringLiteral("queued"), QStringLiteral("client_id"), QStringLiteral("chat_id")},
                {QStringLiteral("missing"), QStringLiteral("id"), QString()}});
  db.takeChanges();

  db.execute(QStringLiteral("INSERT INTO main.items VALUES ('m', 'M')"));
  // The name is unqualified and main has no such table, so SQLite finds it in the attached store.
  db.execute(QStringLiteral("INSERT INTO queued VALUES ('q', 'Q')"));
  const ChangeSet changes = db.takeChanges();
  EXPECT_EQ(changes.inserted(QStringLiteral("items")), QSet<QString>{QStringLiteral("m")});
  EXPECT_EQ(changes.inserted(QStringLiteral("queued")), QSet<QString>{QStringLiteral("q")});
}

TEST_F(SqlConnectionTest, CachedStatementsAreReusedWithFreshBindings) {
  const QString sql = QStringLiteral("SELECT ?1 AS a, ?2 AS b");
  // The set-up may have cached statements already, so growth is measured from here and not from
  // zero.
  const qsizetype before = db_->cachedStatements();
  for (int i = 0; i < 3; ++i) db_->select(sql, {std::int64_t{1}, std::int64_t{2}});
  EXPECT_EQ(db_->cachedStatements(), before + 1);
  // A value left out is NULL, not the one bound last time.
  const SqlRows rows = db_->select(sql, {std::int64_t{3}});
  // SQLite keeps the old bindings when a statement is reset. Unless they are cleared, b would
  // still be the 2 from the loop above.
  EXPECT_EQ(rows.front().integer(QStringLiteral("a")), 3);
  EXPECT_TRUE(rows.front().isNull(QStringLiteral("b")));

  // A statement that failed is usable again.
  insert(QStringLiteral("a"), QStringLiteral("A"));
  // The helper sends the same text each time, so the failed insert and the next one share a cached
  // statement, which must be reset after the error.
  EXPECT_THROW(insert(QStringLiteral("a"), QStringLiteral("A")), DatabaseException);
  insert(QStringLiteral("b"), QStringLiteral("A"));
  EXPECT_EQ(db_->select(QStringLiteral("SELECT id FROM items")).size(), 2u);
}

TEST_F(SqlConnectionTest, CachedStatementsFollowSchemaChanges) {
  const QString all = QStringLiteral("SELECT * FROM notes");
  db_->execute(QStringLiteral("INSERT INTO notes VALUES ('x')"));
  EXPECT_EQ(db_->select(all).front().values().size(), 1u);

  db_->exec(QStringLiteral("ALTER TABLE notes ADD COLUMN pinned INTEGER NOT NULL DEFAULT 7"));
  SqlRows rows = db_->select(all);
  // The statement was compiled when the table had one column. The cached copy must report the new
  // column count and names, and the old row shows the default of 7.
  ASSERT_EQ(rows.front().values().size(), 2u);
  EXPECT_EQ(rows.front().integer(QStringLiteral("pinned")), 7);

  db_->exec(QStringLiteral("DROP TABLE notes"));
  // The cached statement must fail once its table is gone, and the failure must not spoil the text
  // for the new table created below.
  EXPECT_THROW(db_->select(all), DatabaseException);
  db_->exec(QStringLiteral("CREATE TABLE notes (title TEXT)"));
  db_->execute(QStringLiteral("INSERT INTO notes VALUES ('y')"));
  rows = db_->select(all);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows.front().text(QStringLiteral("title")), QStringLiteral("y"));
}

TEST_F(SqlConnectionTest, ClosingFinalisesTheCachedStatements) {
  db_->select(QStringLiteral("PRAGMA journal_mode = WAL"));
  insert(QStringLiteral("a"), QStringLiteral("A"));
  // Leaves a read statement in the cache. SQLite does not fully close a connection that still has
  // unfinalised statements, so the log would stay behind.
  db_->select(QStringLiteral("SELECT * FROM items"));
  ASSERT_TRUE(QFileInfo::exists(path() + QStringLiteral("-wal")));
  db_.reset();
  // Only a connection that really closed checkpoints and removes its log.
  EXPECT_FALSE(QFileInfo::exists(path() + QStringLiteral("-wal")));
}

}  // namespace
}  // namespace talvio
