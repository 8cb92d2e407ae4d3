/*
 * Writes database files as older or newer schema versions would leave them, opens them through the
 * store so that its upgrade runs, and inspects the outcome. Most checks use a raw connection,
 * which is opened only after closeAll has let go of the file. The user version stamped in a file
 * decides which steps are due, so each test sets it after creating its tables. The tests cover a
 * full upgrade, the filling of seq, a failed upgrade, a newer file and the move of the outbox.
 */
#include "core/db/database_error.h"
#include "shared/store/store_fixture.h"
#include "core/db/talvio_schema.h"

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// The files earlier versions wrote (without the full-text index).
QStringList oldSchema(int version) {
  // These statements describe files already written, so they must not follow changes to the
  // current schema. The list builds up: version 2 is version 1 plus two tables, and version 3 adds
  // seq on top. Order matters, as the later ALTER TABLE and the indexes need cached_messages to
  // exist.
  QStringList statements{
      QStringLiteral("CREATE TABLE cached_people (id TEXT NOT NULL PRIMARY KEY, name TEXT NOT NULL, phone TEXT NOT "
                     "NULL, payload TEXT NOT NULL, cached_at_ms INTEGER NOT NULL)"),
      QStringLiteral("CREATE TABLE cached_chats (id TEXT NOT NULL PRIMARY KEY, is_pinned INTEGER NOT NULL CHECK "
                     "(\"is_pinned\" IN (0, 1)), updated_at_ms INTEGER NOT NULL, payload TEXT NOT NULL)"),
      QStringLiteral("CREATE TABLE cached_messages (local_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, client_id "
                     "TEXT NOT NULL UNIQUE, server_id TEXT NULL UNIQUE, chat_id TEXT NOT NULL, sent_at_ms INTEGER "
                     "NOT NULL, status TEXT NOT NULL, body TEXT NULL, payload TEXT NOT NULL)"),
      QStringLiteral("CREATE TABLE outbox (client_id TEXT NOT NULL PRIMARY KEY, chat_id TEXT NOT NULL, payload TEXT "
                     "NOT NULL, attempts INTEGER NOT NULL DEFAULT 0, last_error TEXT NULL, created_at_ms INTEGER NOT "
                     "NULL)"),
      QStringLiteral("CREATE INDEX cached_messages_by_chat ON cached_messages (chat_id, sent_at_ms)")};
  if (version >= 2) {
    statements << QStringLiteral(
                      "CREATE TABLE cached_group_members (chat_id TEXT NOT NULL PRIMARY KEY, payload TEXT NOT NULL, "
                      "cached_at_ms INTEGER NOT NULL)")
               << QStringLiteral(
                      "CREATE TABLE cached_pins (chat_id TEXT NOT NULL PRIMARY KEY, payload TEXT NOT NULL, "
                      "cached_at_ms INTEGER NOT NULL)");
  }
  if (version >= 3) {
    // The column is nullable, so rows that never get a value remain valid. The index has to come
    // after the column it covers.
    statements << QStringLiteral("ALTER TABLE cached_messages ADD COLUMN seq INTEGER NULL")
               << QStringLiteral("CREATE INDEX cached_messages_by_seq ON cached_messages (chat_id, seq)");
  }
  return statements;
}

class MigrationTest : public StoreTest {
 protected:
  // Each pair is a client id and a JSON payload. Client ids must differ, as the column is unique.
  // The insert leaves seq alone, so in a version 3 file it stays NULL.
  void writeOldFile(int version, const QList<std::pair<QString, QString>>& messages = {}) {
    auto db = raw(key());
    for (const QString& statement : oldSchema(version)) db->exec(statement);
    // Raised before use, so the messages get the send times 1, 2, 3 and so on.
    int n = 0;
    for (const auto& [clientId, payload] : messages) {
      db->execute(QStringLiteral("INSERT INTO cached_messages (client_id, chat_id, sent_at_ms, status, body, payload) "
                                 "VALUES (?, 'c1', ?, 'sent', ?, ?)"),
                  {clientId, std::int64_t{++n}, QStringLiteral("hello there"), payload});
    }
    // SQLite files start at user version 0, so without this stamp the file would not pass for the
    // wanted version.
    db->setUserVersion(version);
  }

  // The message must exist, because front() needs a row. A NULL seq comes back as no value.
  std::optional<std::int64_t> seqOf(SqlConnection& db, const QString& clientId) {
    return db.select(QStringLiteral("SELECT seq FROM cached_messages WHERE client_id = ?"), {clientId})
        .front()
        .optionalInteger(QStringLiteral("seq"));
  }
};

TEST_F(MigrationTest, EveryOlderVersionReachesTheFullSchema) {
  for (int version : {1, 2, 3}) {
    SCOPED_TRACE(version);
    writeOldFile(version, {{QStringLiteral("m1"), QStringLiteral("{\"seq\": 7}")}});
    openReady();
    // The store has to let go of the file before the raw connection reads what the upgrade left.
    closeAll();
    auto db = raw(key());
    EXPECT_EQ(db->userVersion(), TalvioSchema::version);
    // Every object of the schema; the outbox moved to its own file.
    EXPECT_EQ(schemaObjects(*db).size(), 15) << schemaObjects(*db).join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(schemaObjects(*db).contains(QStringLiteral("outbox")));
    EXPECT_EQ(db->select(QStringLiteral("SELECT 1 FROM pragma_table_info('cached_messages') WHERE name = "
                                        "'updated_at_ms'"))
                  .size(),
              1u);
    // The stored rows are searchable after the upgrade, through both indexes.
    EXPECT_EQ(db->select(QStringLiteral("SELECT rowid FROM message_fts WHERE message_fts MATCH '\"the\"'")).size(), 1u);
    // The body is "hello there", where "the" is only the start of a word. A hit therefore shows
    // that the index finds parts of words too.
    EXPECT_EQ(db->select(QStringLiteral("SELECT rowid FROM message_search WHERE message_search MATCH '\"the\"'")).size(),
              1u);
    // The connection must be closed before its files are deleted. The next round needs an empty
    // path, or its CREATE TABLE statements would meet existing tables.
    db.reset();
    deleteStoreFiles(path());
  }
}

TEST_F(MigrationTest, SeqIsFilledOnlyFromIntegerJsonValues) {
  // Version 2 is the last one without seq, so this upgrade both adds the column and fills it. The
  // text case matters because SQLite would turn the string "7" into the integer 7 when storing it
  // in an INTEGER column, so the JSON type has to be checked first.
  writeOldFile(2, {{QStringLiteral("int"), QStringLiteral("{\"seq\": 7}")},
                   {QStringLiteral("text"), QStringLiteral("{\"seq\": \"7\"}")},
                   {QStringLiteral("real"), QStringLiteral("{\"seq\": 7.5}")},
                   {QStringLiteral("missing"), QStringLiteral("{}")}});
  openReady();
  closeAll();
  auto db = raw(key());
  EXPECT_EQ(seqOf(*db, QStringLiteral("int")), 7);
  for (const char* id : {"text", "real", "missing"}) EXPECT_EQ(seqOf(*db, QString::fromLatin1(id)), std::nullopt) << id;
}

TEST_F(MigrationTest, AnUpgradeThatFailsHalfwayLeavesTheOldFileAndSucceedsNextTime) {
  // Unreadable JSON makes the seq fill fail after the column was added.
  writeOldFile(2, {{QStringLiteral("good"), QStringLiteral("{\"seq\": 3}")},
                   {QStringLiteral("bad"), QStringLiteral("{not json")}});
  // Opening does not report the failure. It surfaces when the first statement runs, which is why
  // this test uses open() and not openReady().
  auto first = open();
  EXPECT_THROW(resultOf(first->executor().run([](SqlConnection& c) { return c.userVersion(); })), DatabaseException);
  // Every later statement on that connection fails too.
  EXPECT_THROW(resultOf(first->executor().run([](SqlConnection& c) { return c.userVersion(); })), DatabaseException);
  closeAll();

  {
    // The block closes the raw connection before the store opens the file again.
    auto db = raw(key());
    // The old version number, the absent seq column and the absent sync_cursors table together
    // show that the upgrade was undone as a whole, including the column added before the failure.
    EXPECT_EQ(db->userVersion(), 2);
    EXPECT_TRUE(
        db->select(QStringLiteral("SELECT 1 FROM pragma_table_info('cached_messages') WHERE name = 'seq'")).empty());
    EXPECT_TRUE(db->select(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'sync_cursors'")).empty());
    // Removing the unreadable row removes the cause, so the same upgrade can start over from
    // version 2.
    db->execute(QStringLiteral("DELETE FROM cached_messages WHERE client_id = 'bad'"));
  }

  openReady();
  closeAll();
  auto db = raw(key());
  EXPECT_EQ(db->userVersion(), TalvioSchema::version);
  EXPECT_EQ(seqOf(*db, QStringLiteral("good")), 3);
}

TEST_F(MigrationTest, ANewerVersionIsLeftAsItIs) {
  {
    auto db = raw(key());
    // Starts from the complete current schema and then alters it, so the file differs from what
    // this version would create.
    TalvioSchema::createAll(*db);
    // What a newer version might have added.
    db->exec(QStringLiteral("CREATE TABLE later_things (id TEXT)"));
    // The missing table is a probe: if the store ran a creation step on this file, sync_cursors
    // would be back at the end.
    db->exec(QStringLiteral("DROP TABLE sync_cursors"));
    db->setUserVersion(TalvioSchema::version + 2);
  }
  auto store = openReady();
  // The tables both versions know are used as they are.
  resultOf(store->executor().run([](SqlConnection& c) {
    c.execute(QStringLiteral("INSERT INTO cached_pins VALUES ('c1', '[]', 1)"));
  }));
  closeAll();
  auto db = raw(key());
  // No step ran: a later opening by the newer version finds its own schema, stamped as it left it.
  EXPECT_EQ(db->userVersion(), TalvioSchema::version + 2);
  const QStringList objects = schemaObjects(*db);
  EXPECT_TRUE(objects.contains(QStringLiteral("later_things")));
  EXPECT_FALSE(objects.contains(QStringLiteral("sync_cursors")));
}

TEST_F(MigrationTest, TheOutboxOfAnEarlierVersionMovesToItsOwnFileWithItsMessagesRows) {
  {
    auto db = raw(key());
    // Built by hand because writeOldFile fills only cached_messages, and this test also needs an
    // outbox entry.
    for (const QString& statement : oldSchema(3)) db->exec(statement);
    db->execute(QStringLiteral("INSERT INTO outbox (client_id, chat_id, payload, attempts, created_at_ms) "
                               "VALUES ('unsent-1', 'c1', '{}', 2, 5)"));
    // Shares its client id with the outbox entry, which links the unsent message to its row. The
    // payload differs from the entry's '{}', so the check below can tell which of the two was
    // copied.
    db->execute(QStringLiteral("INSERT INTO cached_messages (client_id, chat_id, sent_at_ms, status, body, payload) "
                               "VALUES ('unsent-1', 'c1', 5, 'sending', 'hi', '{\"clientId\": \"unsent-1\"}')"));
    db->setUserVersion(3);
  }
  auto store = openReady();
  // Read through the store's own connection, where the new file is reachable as outbox_store and
  // the old one as main. That lets one call check both sides of the move.
  const auto moved = resultOf(store->executor().run([](SqlConnection& c) {
    const SqlRow entry = c.select(QStringLiteral("SELECT * FROM outbox_store.outbox")).front();
    const SqlRow row = c.select(QStringLiteral("SELECT * FROM outbox_store.outbox_rows")).front();
    return std::tuple{entry.text(QStringLiteral("client_id")), entry.integer(QStringLiteral("attempts")),
                      row.text(QStringLiteral("payload")),
                      c.select(QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE name = 'outbox'")).size()};
  }));
  EXPECT_EQ(std::get<0>(moved), QStringLiteral("unsent-1"));
  // The attempts made before the upgrade are carried over, not reset to 0.
  EXPECT_EQ(std::get<1>(moved), 2);
  EXPECT_EQ(std::get<2>(moved), QStringLiteral("{\"clientId\": \"unsent-1\"}"));
  // The old table must be gone from the main file, so the entry exists in one place only.
  EXPECT_EQ(std::get<3>(moved), 0u);
}

}  // namespace
}  // namespace talvio
