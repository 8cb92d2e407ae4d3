/*
 * Checks the tables, indexes and triggers of a freshly created store by running SQL against it and
 * comparing what comes back. Rows go in through companions, which turn typed fields into columns
 * for insertColumns and upsertColumns. A message text is not searchable when it is written: its
 * local_id waits in message_index_queue until indexQueuedIn puts it into both full-text indexes,
 * so the tests look at the queue and the indexes before and after that call. The remaining tests
 * cover constraints, conflict handling and the text forms of rows.
 */
#include "shared/store/daos/messages_dao.h"
#include "core/db/database_error.h"
#include "shared/store/store_fixture.h"
#include "core/db/tables/cached_chats.h"
#include "core/db/tables/cached_messages.h"
#include "core/db/tables/outbox.h"

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// The comparison depends on order, so the list is kept sorted by name and a new table, index or
// trigger has to be added at its place.
const QStringList kAllObjects{QStringLiteral("cached_chats"),
                              QStringLiteral("cached_chats_in_order"),
                              QStringLiteral("cached_group_members"),
                              QStringLiteral("cached_messages"),
                              QStringLiteral("cached_messages_by_chat"),
                              QStringLiteral("cached_messages_by_seq"),
                              QStringLiteral("cached_messages_index_delete"),
                              QStringLiteral("cached_messages_index_insert"),
                              QStringLiteral("cached_messages_index_update"),
                              QStringLiteral("cached_people"),
                              QStringLiteral("cached_pins"),
                              QStringLiteral("message_fts"),
                              QStringLiteral("message_index_queue"),
                              QStringLiteral("message_search"),
                              QStringLiteral("sync_cursors")};

// Inserts a message row through its companion, as the DAOs do.
void insertMessage(SqlConnection& db, const QString& clientId, std::optional<QString> serverId,
                   std::optional<QString> body) {
  // Chat, time, status and payload are fixed; the tests vary just the ids and the body.
  auto companion = CachedMessagesCompanion::insert(clientId, QStringLiteral("c1"), 1000, QStringLiteral("sent"),
                                                   QStringLiteral("{}"), std::move(serverId), {}, std::move(body));
  insertColumns(db, cachedMessagesTable(), companion.toColumns());
}

QList<std::int64_t> ftsHits(SqlConnection& db, const QString& phrase) {
  QList<std::int64_t> hits;
  // The phrase is bound, but FTS5 still parses it as a query, so callers put it in double quotes
  // of its own. The rowids found are the local_id values of the messages.
  for (const SqlRow& row :
       db.select(QStringLiteral("SELECT rowid FROM message_fts WHERE message_fts MATCH ? ORDER BY rowid"), {phrase})) {
    hits.append(row.integer(QStringLiteral("rowid")));
  }
  return hits;
}

class SchemaTest : public StoreTest {};

TEST_F(SchemaTest, NewFileGetsTheCurrentVersionEveryObjectAndIsEncrypted) {
  auto db = openReady();
  // The executor's connection is closed first, so that the file is read back by a connection of
  // its own.
  closeAll();
  auto connection = raw(key());
  EXPECT_EQ(connection->userVersion(), TalvioSchema::version);
  EXPECT_EQ(schemaObjects(*connection), kAllObjects);
  connection.reset();

  // Without the key the file is unreadable.
  SqlConnection plain(path());
  // SQLite reads the file only when it is first needed, so opening without the key succeeds and
  // this query is the one that fails.
  EXPECT_THROW(plain.select(QStringLiteral("SELECT count(*) FROM sqlite_master")), DatabaseException);
}

QList<std::int64_t> searchHits(SqlConnection& db, const QString& phrase) {
  QList<std::int64_t> hits;
  // The mask 4294967295 is 2^32 - 1 and keeps the low 32 bits of the rowid, which hold the
  // local_id: a rowid of 3 * 2^32 + 1 gives 1. Sorting by the masked value makes the list
  // comparable with the other index.
  for (const SqlRow& row : db.select(QStringLiteral("SELECT rowid & 4294967295 AS id FROM message_search WHERE "
                                                    "message_search MATCH ? ORDER BY id"),
                                     {phrase})) {
    hits.append(row.integer(QStringLiteral("id")));
  }
  return hits;
}

// Both indexes agree on the hits of `phrase`.
QList<std::int64_t> hits(SqlConnection& db, const QString& phrase) {
  const QList<std::int64_t> byRow = ftsHits(db, phrase);
  // Every search made through this helper therefore tests both indexes, and the phrase is printed
  // when they differ.
  EXPECT_EQ(searchHits(db, phrase), byRow) << phrase.toStdString();
  return byRow;
}

// Without a limit the whole queue is worked off in one call.
void indexQueued(SqlConnection& db) { MessagesDao::indexQueuedIn(db, std::nullopt); }

TEST_F(SchemaTest, FullTextIndexesFollowInsertsUpdatesAndDeletesThroughTheQueue) {
  auto db = openReady();
  // All steps run in one job on one connection, so each sees exactly what the previous one left.
  resultOf(db->executor().run([](SqlConnection& c) {
    const auto queued = [&c] {
      QList<std::int64_t> ids;
      for (const SqlRow& row : c.select(QStringLiteral("SELECT local_id FROM message_index_queue ORDER BY local_id"))) {
        ids.append(row.integer(QStringLiteral("local_id")));
      }
      return ids;
    };
    insertMessage(c, QStringLiteral("a"), std::nullopt, QStringLiteral("hello world"));
    insertMessage(c, QStringLiteral("b"), std::nullopt, std::nullopt);
    // Message b has no body and is queued all the same; it is taken off the queue by indexing but
    // never becomes a hit.
    EXPECT_EQ(queued(), (QList<std::int64_t>{1, 2}));
    EXPECT_TRUE(hits(c, QStringLiteral("\"llo\"")).isEmpty());  // written, not yet indexed
    indexQueued(c);
    EXPECT_TRUE(queued().isEmpty());
    // The phrase is a piece from inside "hello", so a hit shows that parts of words are found, not
    // just whole ones.
    EXPECT_EQ(hits(c, QStringLiteral("\"llo\"")), QList<std::int64_t>{1});
    EXPECT_EQ(hits(c, QStringLiteral("\"LLO W\"")), QList<std::int64_t>{1});  // case ignored

    // A status change leaves the indexes alone; a new text takes the old one out at once.
    c.execute(QStringLiteral("UPDATE cached_messages SET status = 'read' WHERE client_id = 'a'"));
    EXPECT_TRUE(queued().isEmpty());
    c.execute(QStringLiteral("UPDATE cached_messages SET body = 'other text' WHERE client_id = 'a'"));
    // The old text is gone as soon as the row changes, while the new one waits in the queue. Until
    // then neither is found, but a search never returns a message for words it no longer has.
    EXPECT_TRUE(hits(c, QStringLiteral("\"llo\"")).isEmpty());
    EXPECT_EQ(queued(), QList<std::int64_t>{1});
    // Changed again while queued: only the newest text is indexed.
    c.execute(QStringLiteral("UPDATE cached_messages SET body = 'third text' WHERE client_id = 'a'"));
    indexQueued(c);
    // "her" occurs only in "other text", the version replaced before it was indexed, and "hird"
    // only in "third text".
    EXPECT_TRUE(hits(c, QStringLiteral("\"her\"")).isEmpty());
    EXPECT_EQ(hits(c, QStringLiteral("\"hird\"")), QList<std::int64_t>{1});

    // Deleted while indexed, and while queued.
    c.execute(QStringLiteral("DELETE FROM cached_messages WHERE client_id = 'a'"));
    EXPECT_TRUE(hits(c, QStringLiteral("\"hird\"")).isEmpty());
    insertMessage(c, QStringLiteral("c"), std::nullopt, QStringLiteral("never indexed"));
    // Deleting a queued message must also remove its queue entry, or indexing would later meet an
    // id without a row.
    c.execute(QStringLiteral("DELETE FROM cached_messages WHERE client_id = 'c'"));
    EXPECT_TRUE(queued().isEmpty());
    // This insert is an FTS5 command and stores nothing: it fails if the index contradicts itself,
    // which would fail the job.
    c.exec(QStringLiteral("INSERT INTO message_fts(message_fts) VALUES ('integrity-check')"));
    // With a rank of 1 FTS5 also compares the index with the table its text comes from.
    c.exec(QStringLiteral("INSERT INTO message_fts(message_fts, rank) VALUES ('integrity-check', 1)"));
    c.exec(QStringLiteral("INSERT INTO message_search(message_search) VALUES ('integrity-check')"));
  }));
}

TEST_F(SchemaTest, QueuedRowsAreIndexedInChunksOldestFirst) {
  auto db = openReady();
  resultOf(db->executor().run([](SqlConnection& c) {
    for (int i = 0; i < 5; ++i) {
      insertMessage(c, QStringLiteral("m%1").arg(i), std::nullopt, QStringLiteral("chunk text"));
    }
    // Of the five queued rows, 1 to 5, the limit of 2 takes the two lowest ids and leaves 5 - 2 =
    // 3 waiting.
    const MessagesDao::Indexed first = MessagesDao::indexQueuedIn(c, 2);
    EXPECT_EQ(first.rows, 2);
    EXPECT_EQ(first.waiting, 3);
    EXPECT_EQ(hits(c, QStringLiteral("\"chunk\"")), (QList<std::int64_t>{1, 2}));
    // The second call carries on where the first stopped, so it indexes the other three and none
    // twice.
    const MessagesDao::Indexed rest = MessagesDao::indexQueuedIn(c, std::nullopt);
    EXPECT_EQ(rest.rows, 3);
    EXPECT_EQ(rest.waiting, 0);
    EXPECT_EQ(hits(c, QStringLiteral("\"chunk\"")).size(), 5);
  }));
}

TEST_F(SchemaTest, ConstraintsOfTheTables) {
  auto db = openReady();
  resultOf(db->executor().run([](SqlConnection& c) {
    // Any number of null server ids, but a non-null one only once; client ids are unique.
    insertMessage(c, QStringLiteral("a"), std::nullopt, std::nullopt);
    // SQLite treats nulls as distinct in a unique index, so a second message without a server id
    // is allowed.
    insertMessage(c, QStringLiteral("b"), std::nullopt, std::nullopt);
    insertMessage(c, QStringLiteral("c"), QStringLiteral("s1"), std::nullopt);
    // A new client id does not help when the server id is taken; the next line is the reverse
    // case, a client id used twice.
    EXPECT_THROW(insertMessage(c, QStringLiteral("d"), QStringLiteral("s1"), std::nullopt), DatabaseException);
    EXPECT_THROW(insertMessage(c, QStringLiteral("a"), std::nullopt, std::nullopt), DatabaseException);

    // local_id is never reused, even after the newest row is deleted.
    c.execute(QStringLiteral("DELETE FROM cached_messages WHERE client_id = 'c'"));
    insertMessage(c, QStringLiteral("e"), std::nullopt, std::nullopt);
    // Rows a, b and c had the ids 1, 2 and 3. With c deleted the highest id left is 2, yet the
    // next is 4 and not 3; the two refused inserts used up no number. A reused id could tie index
    // entries to the wrong message.
    EXPECT_EQ(c.lastInsertRowid(), 4);

    // is_pinned is 0 or 1.
    EXPECT_THROW(c.execute(QStringLiteral("INSERT INTO cached_chats VALUES ('x', 2, 0, '{}')")), DatabaseException);

    // attempts defaults to 0; created_at_ms is required before any SQL runs.
    insertColumns(
        c, outboxTable(),
        OutboxCompanion::insert(QStringLiteral("m"), QStringLiteral("c1"), QStringLiteral("{}"), 5).toColumns());
    const OutboxEntry entry = OutboxEntry::read(c.select(QStringLiteral("SELECT * FROM outbox")).front());
    EXPECT_EQ(entry.attempts, 0);
    EXPECT_EQ(entry.lastError, std::nullopt);
    // A null last_error is left out of the columns instead of being written as null, which leaves
    // five: client_id, chat_id, payload, attempts and created_at_ms.
    EXPECT_FALSE(entry.toColumns().contains({QStringLiteral("last_error"), SqlValue{}}));
    EXPECT_EQ(entry.toColumns().size(), 5);

    OutboxCompanion missing;
    missing.clientId = QStringLiteral("n");
    missing.chatId = QStringLiteral("c1");
    missing.payload = QStringLiteral("{}");
    // Caught by hand because the field is checked too. The exception is not a DatabaseException,
    // which shows that the missing value was noticed before SQLite saw a statement, and it names
    // the field, not the column.
    try {
      insertColumns(c, outboxTable(), missing.toColumns());
      ADD_FAILURE() << "insert without created_at_ms was accepted";
    } catch (const InvalidDataException& error) {
      EXPECT_EQ(error.field(), QStringLiteral("createdAtMs"));
    }
  }));
}

// Writes of one table with the same columns differ by conflict handling and
// kept columns alone: each must still run its own statement.
TEST_F(SchemaTest, WritesOfTheSameColumnsKeepTheirOwnStatement) {
  auto db = openReady();
  resultOf(db->executor().run([](SqlConnection& c) {
    // The key is always 'm', so every write after the first meets a conflict, and what differs
    // afterwards is due to how that conflict is handled.
    const auto write = [](QString payload, std::int64_t attempts) {
      return OutboxCompanion::insert(QStringLiteral("m"), QStringLiteral("c1"), std::move(payload), 5, attempts)
          .toColumns();
    };
    const auto stored = [&c] {
      const OutboxEntry entry = OutboxEntry::read(c.select(QStringLiteral("SELECT * FROM outbox")).front());
      return std::pair(entry.payload, entry.attempts);
    };
    insertColumns(c, outboxTable(), write(QStringLiteral("{}"), 1));
    // A plain insert must refuse the existing key even though the columns are the same as those of
    // the replace that follows.
    EXPECT_THROW(insertColumns(c, outboxTable(), write(QStringLiteral("{}"), 1)), DatabaseException);
    insertColumns(c, outboxTable(), write(QStringLiteral("{\"a\":1}"), 2), OnConflict::replace);
    EXPECT_EQ(stored(), std::pair(QStringLiteral("{\"a\":1}"), std::int64_t{2}));

    // The columns listed last keep their stored value: attempts stays 2 although 3 is offered,
    // while the payload is replaced.
    upsertColumns(c, outboxTable(), write(QStringLiteral("{\"b\":2}"), 3), QStringLiteral("client_id"),
                  {QStringLiteral("attempts")});
    EXPECT_EQ(stored(), std::pair(QStringLiteral("{\"b\":2}"), std::int64_t{2}));
    // With nothing to keep, the same columns overwrite both values, so attempts now becomes 3.
    upsertColumns(c, outboxTable(), write(QStringLiteral("{\"c\":3}"), 3), QStringLiteral("client_id"));
    EXPECT_EQ(stored(), std::pair(QStringLiteral("{\"c\":3}"), std::int64_t{3}));
    // The reverse of the first upsert: the payload stays {"c":3} and attempts goes from 3 to 4.
    upsertColumns(c, outboxTable(), write(QStringLiteral("{\"d\":4}"), 4), QStringLiteral("client_id"),
                  {QStringLiteral("payload")});
    EXPECT_EQ(stored(), std::pair(QStringLiteral("{\"c\":3}"), std::int64_t{4}));
  }));
}

TEST(RowTextForms, NameEveryFieldInColumnOrder) {
  const CachedChatRow row{QStringLiteral("c1"), true, 5, QStringLiteral("{}")};
  EXPECT_EQ(row.toString(), QStringLiteral("CachedChatRow(id: c1, isPinned: true, updatedAtMs: 5, payload: {})"));
  const auto companion = CachedChatsCompanion::insert(QStringLiteral("c1"), false, 5, QStringLiteral("{}"));
  // A field that was never set is printed as absent, which sets it apart from one given a value;
  // rowid is such a field here.
  EXPECT_EQ(companion.toString(),
            QStringLiteral("CachedChatsCompanion(id: Value(c1), isPinned: Value(false), updatedAtMs: Value(5), "
                           "payload: Value({}), rowid: Value.absent())"));
  // Equal rows must hash alike, so the hash has to come from the contents and not from the
  // object's address.
  EXPECT_EQ(std::hash<CachedChatRow>{}(row), std::hash<CachedChatRow>{}(CachedChatRow(row)));
}

}  // namespace
}  // namespace talvio
