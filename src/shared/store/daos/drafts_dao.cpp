/*
 * Reads and writes chat drafts as jobs on the database executor, each of which first makes sure
 * that the table exists.
 */
#include "shared/store/daos/drafts_dao.h"

#include "core/db/sql_connection.h"
#include "shared/store/talvio_database.h"

namespace talvio {

namespace {

// The table is this DAO's alone and is made on first use, so stores made
// before drafts were kept open unchanged.
void ensureTable(SqlConnection& db) {
  db.exec(
      QStringLiteral("CREATE TABLE IF NOT EXISTS chat_drafts (chat_id TEXT NOT NULL PRIMARY KEY, "
                     "text TEXT NOT NULL)"));
}

}  // namespace

QCoro::Task<QHash<QString, QString>> DraftsDao::all() {
  auto readingDrafts = db_.executor().run([](SqlConnection& db) {
    ensureTable(db);
    QHash<QString, QString> drafts;
    for (const SqlRow& row : db.select(QStringLiteral("SELECT chat_id, text FROM chat_drafts"))) {
      drafts.insert(row.text(QStringLiteral("chat_id")), row.text(QStringLiteral("text")));
    }
    return drafts;
  });
  auto drafts = co_await std::move(readingDrafts);
  co_return drafts;
}

QCoro::Task<> DraftsDao::save(QString chatId, QString text) {
  auto saving = db_.executor().run([chatId, text](SqlConnection& db) {
    ensureTable(db);
    // Only the test uses the trimmed text: "  hi " is stored with its spaces, while "   " deletes
    // the row instead of storing a blank draft.
    if (text.trimmed().isEmpty()) {
      db.execute(QStringLiteral("DELETE FROM chat_drafts WHERE chat_id = ?"), {chatId});
    } else {
      // chat_id is the primary key, so a second save replaces the chat's earlier draft.
      db.execute(QStringLiteral("INSERT OR REPLACE INTO chat_drafts (chat_id, text) VALUES (?, ?)"), {chatId, text});
    }
  });
  co_await std::move(saving);
}

}  // namespace talvio
