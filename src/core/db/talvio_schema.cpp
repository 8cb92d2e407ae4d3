#include "core/db/talvio_schema.h"

#include "core/diagnostics/developer_log.h"

namespace talvio::TalvioSchema {

namespace {

const QString createPeople = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS cached_people (id TEXT NOT NULL PRIMARY KEY, name TEXT NOT NULL, "
    "phone TEXT NOT NULL, payload TEXT NOT NULL, cached_at_ms INTEGER NOT NULL)");
const QString createChats = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS cached_chats (id TEXT NOT NULL PRIMARY KEY, "
    "is_pinned INTEGER NOT NULL CHECK (\"is_pinned\" IN (0, 1)), updated_at_ms INTEGER NOT NULL, "
    "payload TEXT NOT NULL)");
const QString createMessages = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS cached_messages (local_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
    "client_id TEXT NOT NULL UNIQUE, server_id TEXT NULL UNIQUE, chat_id TEXT NOT NULL, seq INTEGER NULL, "
    "sent_at_ms INTEGER NOT NULL, status TEXT NOT NULL, body TEXT NULL, payload TEXT NOT NULL, "
    "updated_at_ms INTEGER NULL)");
const QString createOutbox = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS outbox_store.outbox (client_id TEXT NOT NULL PRIMARY KEY, chat_id TEXT NOT NULL, "
    "payload TEXT NOT NULL, attempts INTEGER NOT NULL DEFAULT 0, last_error TEXT NULL, "
    "created_at_ms INTEGER NOT NULL)");
const QString createOutboxRows = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS outbox_store.outbox_rows (client_id TEXT NOT NULL PRIMARY KEY, "
    "payload TEXT NOT NULL)");
// An entry and the row kept for it go together.
const QString createOutboxRowsForget = QStringLiteral(
    "CREATE TRIGGER IF NOT EXISTS outbox_store.outbox_rows_forget AFTER DELETE ON outbox\n"
    "BEGIN\n"
    "  DELETE FROM outbox_rows WHERE client_id = old.client_id;\n"
    "END");
const QString createGroupMembers = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS cached_group_members (chat_id TEXT NOT NULL PRIMARY KEY, "
    "payload TEXT NOT NULL, cached_at_ms INTEGER NOT NULL)");
const QString createPins = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS cached_pins (chat_id TEXT NOT NULL PRIMARY KEY, payload TEXT NOT NULL, "
    "cached_at_ms INTEGER NOT NULL)");
const QString createSyncCursors = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS sync_cursors (chat_id TEXT NOT NULL PRIMARY KEY, since_ms INTEGER NOT NULL, "
    "after_id TEXT NULL)");
// The chat list's order: its first page is read without reading every row.
const QString createChatsInOrder = QStringLiteral(
    "CREATE INDEX IF NOT EXISTS cached_chats_in_order ON cached_chats (is_pinned DESC, updated_at_ms DESC, id)");
const QString createByChat =
    QStringLiteral("CREATE INDEX IF NOT EXISTS cached_messages_by_chat ON cached_messages (chat_id, sent_at_ms)");
const QString createBySeq =
    QStringLiteral("CREATE INDEX IF NOT EXISTS cached_messages_by_seq ON cached_messages (chat_id, seq)");

const QString createFts = QStringLiteral(
    "CREATE VIRTUAL TABLE IF NOT EXISTS message_fts USING fts5(\n"
    "  body,\n"
    "  content='cached_messages',\n"
    "  content_rowid='local_id',\n"
    "  tokenize='trigram'\n"
    ")");
// The same texts again, keyed by sent time (see searchKeyOf), so that a search
// reads the newest hits first and stops early. Contentless: the texts live in
// cached_messages, and the triggers hand the old text to 'delete'.
const QString createSearch = QStringLiteral(
    "CREATE VIRTUAL TABLE IF NOT EXISTS message_search USING fts5(\n"
    "  body,\n"
    "  content='',\n"
    "  columnsize=0,\n"
    "  tokenize='trigram'\n"
    ")");
const QString createIndexQueue =
    QStringLiteral("CREATE TABLE IF NOT EXISTS message_index_queue (local_id INTEGER NOT NULL PRIMARY KEY)");
// Triggers of earlier versions that indexed each row in its own transaction.
const QStringList kRowByRowTriggers{
    QStringLiteral("cached_messages_fts_insert"),    QStringLiteral("cached_messages_fts_delete"),
    QStringLiteral("cached_messages_fts_update"),    QStringLiteral("cached_messages_search_insert"),
    QStringLiteral("cached_messages_search_delete"), QStringLiteral("cached_messages_search_update"),
};

bool hasTable(SqlConnection& db, const QString& name) {
  return !db.select(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?"), {name})
              .empty();
}

bool hasTableIn(SqlConnection& db, const QString& schema, const QString& name) {
  return !db.select(QStringLiteral("SELECT 1 FROM pragma_table_list WHERE schema = ? AND name = ?"), {schema, name})
              .empty();
}

bool hasColumn(SqlConnection& db, const QString& table, const QString& column) {
  for (const SqlRow& row : db.select(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table})) {
    if (row.text(QStringLiteral("name")) == column) return true;
  }
  return false;
}

// A written row only joins message_index_queue; MessagesDao::indexQueuedIn
// puts queued rows into both full-text indexes later, many at a time. A row
// is in the indexes or in the queue, never both, so only an indexed row's old
// text is handed to 'delete'.
void createIndexTriggers(SqlConnection& db) {
  const QString oldKey = searchKeyOf(QStringLiteral("old"));
  const QString indexedOld =
      QStringLiteral("NOT EXISTS (SELECT 1 FROM message_index_queue WHERE local_id = old.local_id)");
  const QString forgetOld =
      QStringLiteral("  INSERT INTO message_fts(message_fts, rowid, body)\n"
                     "  SELECT 'delete', old.local_id, old.body WHERE %1;\n"
                     "  INSERT INTO message_search(message_search, rowid, body)\n"
                     "  SELECT 'delete', %2, old.body WHERE old.body IS NOT NULL AND %1;\n"
                     "  DELETE FROM message_index_queue WHERE local_id = old.local_id;\n")
          .arg(indexedOld, oldKey);
  db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS cached_messages_index_insert AFTER INSERT ON cached_messages\n"
                         "BEGIN\n"
                         "  INSERT OR IGNORE INTO message_index_queue (local_id) VALUES (new.local_id);\n"
                         "END"));
  db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS cached_messages_index_delete AFTER DELETE ON cached_messages\n"
                         "BEGIN\n%1END")
              .arg(forgetOld));
  // Only a changed text, time or row id moves the entries: a status or payload
  // update (most upserts of a known row) costs the indexes nothing.
  db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS cached_messages_index_update AFTER UPDATE ON cached_messages\n"
                         "WHEN old.body IS NOT new.body OR old.sent_at_ms != new.sent_at_ms OR "
                         "old.local_id != new.local_id\n"
                         "BEGIN\n%1"
                         "  INSERT OR IGNORE INTO message_index_queue (local_id) VALUES (new.local_id);\n"
                         "END")
              .arg(forgetOld));
}

}  // namespace

void createAll(SqlConnection& db) {
  for (const QString& statement : {createPeople, createChats, createMessages, createGroupMembers, createPins,
                                   createSyncCursors, createChatsInOrder, createByChat, createBySeq}) {
    db.exec(statement);
  }
  db.exec(createFts);
  db.exec(createSearch);
  db.exec(createIndexQueue);
  createIndexTriggers(db);
}

void upgrade(SqlConnection& db, int from) {
  if (from < 2) {
    db.exec(createGroupMembers);
    db.exec(createPins);
  }
  if (from < 3) {
    // A retried step finds the column there already.
    if (!hasColumn(db, cachedMessages, QStringLiteral("seq"))) {
      db.exec(QStringLiteral("ALTER TABLE cached_messages ADD COLUMN seq INTEGER NULL"));
    }
    db.exec(QStringLiteral(
        "UPDATE cached_messages SET seq = json_extract(payload, '$.seq') WHERE json_type(payload, '$.seq') = "
        "'integer'"));
    db.exec(createBySeq);
  }
  if (from < 4) db.exec(createSyncCursors);
  // Files made by versions without the full-text indexes get them, filled from the stored rows.
  if (from < version && !hasTable(db, QStringLiteral("message_fts"))) {
    db.exec(createFts);
    db.exec(QStringLiteral("INSERT INTO message_fts(message_fts) VALUES ('rebuild')"));
  }
  if (from < version && !hasTable(db, QStringLiteral("message_search"))) {
    db.exec(createSearch);
    // In key order: the index buffers entries only while keys grow.
    db.exec(QStringLiteral("INSERT INTO message_search(rowid, body) SELECT %1 AS search_key, body FROM cached_messages "
                           "WHERE body IS NOT NULL ORDER BY search_key")
                .arg(searchKeyOf(QStringLiteral("cached_messages"))));
  }
  if (from < 6) {
    // Every stored row is indexed by now: the queue starts empty.
    for (const QString& trigger : kRowByRowTriggers) db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(trigger));
    db.exec(createIndexQueue);
    createIndexTriggers(db);
  }
  if (from < 7 && hasTableIn(db, QStringLiteral("main"), outbox)) {
    // The outbox moves to its own file, with the rows of its messages.
    db.exec(QStringLiteral(
        "INSERT OR IGNORE INTO outbox_store.outbox (client_id, chat_id, payload, attempts, last_error, created_at_ms) "
        "SELECT client_id, chat_id, payload, attempts, last_error, created_at_ms FROM main.outbox"));
    db.exec(QStringLiteral(
        "INSERT OR IGNORE INTO outbox_store.outbox_rows (client_id, payload) SELECT m.client_id, m.payload "
        "FROM main.cached_messages AS m WHERE m.client_id IN (SELECT client_id FROM main.outbox)"));
    db.exec(QStringLiteral("DROP TABLE main.outbox"));
  }
  if (from < 8) db.exec(createChatsInOrder);
  if (from < 9 && !hasColumn(db, cachedMessages, QStringLiteral("updated_at_ms"))) {
    // Rows written before it hold no time of their own: the next copy of each sets it.
    db.exec(QStringLiteral("ALTER TABLE cached_messages ADD COLUMN updated_at_ms INTEGER NULL"));
  }
}

void prepareOutboxStore(SqlConnection& db) {
  const SqlValue stored = db.scalar(QStringLiteral("PRAGMA outbox_store.user_version"));
  const auto* number = std::get_if<std::int64_t>(&stored);
  const std::int64_t from = number ? *number : 0;
  if (from == outboxStoreVersion) return;
  if (from > outboxStoreVersion) {
    developerLog(QStringLiteral("talvio.db"), LogLevel::warning,
                 QStringLiteral("the outbox store was written by a newer version (schema %1): used as it is")
                     .arg(from));
    return;
  }
  db.transaction([&] {
    db.exec(createOutbox);
    db.exec(createOutboxRows);
    db.exec(createOutboxRowsForget);
    // Our own number, not outside input.
    db.exec(QStringLiteral("PRAGMA outbox_store.user_version = %1").arg(outboxStoreVersion));
  });
}

QString searchKeyOf(const QString& row) {
  return QStringLiteral("((max(0, min(%1.sent_at_ms >> 12, 2147483647)) << 32) | %1.local_id)").arg(row);
}

MigrationStrategy migration() { return MigrationStrategy{version, &createAll, &upgrade}; }

QList<RowTracking> trackedRows() {
  const QString id = QStringLiteral("id");
  const QString chatId = QStringLiteral("chat_id");
  const QString clientId = QStringLiteral("client_id");
  return {
      {cachedMessages, clientId, chatId},   {cachedChats, id, id},        {outbox, clientId, chatId},
      {cachedGroupMembers, chatId, chatId}, {cachedPins, chatId, chatId}, {syncCursors, chatId, chatId},
      {cachedPeople, id, QString()},
  };
}

}  // namespace talvio::TalvioSchema
