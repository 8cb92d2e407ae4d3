/*
 * Remembers for each chat how far its changes were read, one row per chat. save stores the date as
 * epoch milliseconds and cursor turns it back, so a local time returns as the same instant in UTC.
 */
#include "shared/store/daos/sync_cursors_dao.h"

#include "shared/store/daos/dao_support.h"
#include "shared/store/daos/payload_json.h"
#include "shared/store/talvio_database.h"
#include "core/db/talvio_schema.h"
#include "core/db/tables/sync_cursors.h"

namespace talvio {

QCoro::Task<std::optional<SyncCursor>> SyncCursorsDao::cursor(QString chatId) {
  auto readingCursor = db_.executor().run([chatId](SqlConnection& db) -> std::optional<SyncCursor> {
    const SqlRows rows = db.select(QStringLiteral("SELECT * FROM sync_cursors WHERE chat_id = ?"), {chatId});
    // No row means no cursor was saved for the chat, which differs from a cursor whose afterId is
    // empty.
    if (rows.empty()) return std::nullopt;
    const SyncCursorRow row = SyncCursorRow::read(rows.front());
    return SyncCursor{row.afterId, fromMs(row.sinceMs)};
  });
  co_return co_await std::move(readingCursor);
}

QCoro::Task<> SyncCursorsDao::save(QString chatId, SyncCursor cursor) {
  const auto companion = SyncCursorsCompanion::insert(chatId, toMs(cursor.since), cursor.afterId);
  // The job captures the finished column values, not the cursor, so the conversion is done before
  // the executor runs it.
  auto saving = db_.executor().run([companion](SqlConnection& db) {
    insertColumns(db, syncCursorsTable(), companion.toColumns(), OnConflict::replace);
  });
  co_await std::move(saving);
}

QCoro::Task<int> SyncCursorsDao::deleteForChats(QSet<QString> chatIds) {
  if (chatIds.isEmpty()) co_return 0;
  auto deleting = db_.executor().run([chatIds](SqlConnection& db) {
    return deleteWhereIn(db, TalvioSchema::syncCursors, QStringLiteral("chat_id"), chatIds);
  });
  co_return co_await std::move(deleting);
}

}  // namespace talvio
