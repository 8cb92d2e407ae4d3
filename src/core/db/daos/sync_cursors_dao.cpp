/*
 * Reads, saves and deletes one sync position per chat by queuing each SQL job on the database
 * executor and awaiting its result. The lambdas capture their arguments by value, since the job
 * runs on the executor's worker thread.
 */
#include "core/db/daos/sync_cursors_dao.h"

#include "core/db/daos/dao_support.h"
#include "core/db/talvio_database.h"
#include "core/db/tables/sync_cursors.h"

namespace talvio {

QCoro::Task<std::optional<SyncCursor>> SyncCursorsDao::cursor(QString chatId) {
  co_return co_await db_.executor().run([chatId](SqlConnection& db) -> std::optional<SyncCursor> {
    const SqlRows rows = db.select(QStringLiteral("SELECT * FROM sync_cursors WHERE chat_id = ?"), {chatId});
    if (rows.empty()) return std::nullopt;
    const SyncCursorRow row = SyncCursorRow::read(rows.front());
    // The stored number is UTC milliseconds, as save() writes it: 1500 reads back as 1.5 seconds
    // past the epoch.
    return SyncCursor{row.afterId, QDateTime::fromMSecsSinceEpoch(row.sinceMs, Qt::UTC)};
  });
}

QCoro::Task<> SyncCursorsDao::save(QString chatId, SyncCursor cursor) {
  const auto companion = SyncCursorsCompanion::insert(chatId, cursor.since.toMSecsSinceEpoch(), cursor.afterId);
  co_await db_.executor().run([companion](SqlConnection& db) {
    insertColumns(db, syncCursorsTable(), companion.toColumns(), OnConflict::replace);
  });
}

QCoro::Task<int> SyncCursorsDao::deleteForChats(QSet<QString> chatIds) {
  // An empty set queues no job, so it gives 0 even on a closed executor.
  if (chatIds.isEmpty()) co_return 0;
  co_return co_await db_.executor().run([chatIds](SqlConnection& db) {
    return deleteWhereIn(db, QStringLiteral("sync_cursors"), QStringLiteral("chat_id"), chatIds);
  });
}

}  // namespace talvio
