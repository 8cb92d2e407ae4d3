/*
 * Keeps outgoing messages in the outbox table until they are dequeued or their chat's entries are
 * deleted. A sender reads the oldest entry, decodes its payload, and then either dequeues it by
 * client id or marks it failed. Reading does not remove or reserve an entry, so until one of those
 * happens the same entry comes back. Each operation runs as work on the database's executor.
 */
#include "core/db/daos/outbox_dao.h"

#include "core/db/daos/dao_support.h"
#include "core/db/daos/payload_json.h"
#include "core/db/talvio_database.h"
#include "core/db/talvio_schema.h"

#include <nlohmann/json.hpp>

namespace talvio {

OutgoingMessage OutboxEntryMessage::message(const OutboxEntry& entry) {
  return OutgoingMessage::fromJson(decodePayload(entry.payload));
}

void OutboxDao::enqueueIn(SqlConnection& db, const OutgoingMessage& message, const QDateTime& now) {
  const auto companion =
      OutboxCompanion::insert(message.clientId, message.chatId, encodePayload(message.toJson()), toMs(now));
  // The last list names the columns that an existing entry keeps: queueing the same client id
  // again at a later time rewrites the payload but does not move it back in the queue.
  upsertColumns(db, outboxTable(), companion.toColumns(), QStringLiteral("client_id"),
                {QStringLiteral("chat_id"), QStringLiteral("created_at_ms")});
}

QCoro::Task<> OutboxDao::enqueue(OutgoingMessage message, QDateTime now) {
  auto work1 = db_.executor().run([message, now](SqlConnection& db) { enqueueIn(db, message, now); });
  co_await std::move(work1);
}

QCoro::Task<QList<OutboxEntry>> OutboxDao::pending(QSet<QString> skipChats) {
  auto work2 = db_.executor().run([skipChats](SqlConnection& db) {
    QString sql = QStringLiteral("SELECT * FROM outbox");
    SqlArgs args;
    // Skipping a chat holds back all its entries, so its messages keep their order while other
    // chats go on.
    if (!skipChats.isEmpty()) {
      sql += QStringLiteral(" WHERE chat_id NOT IN (%1)").arg(placeholders(skipChats.size()));
      args = idArgs(skipChats);
    }
    // rowid breaks ties between entries of one millisecond in insertion order.
    sql += QStringLiteral(" ORDER BY created_at_ms ASC, rowid ASC LIMIT 1");
    QList<OutboxEntry> entries;
    // LIMIT 1 means this loop adds one entry at most.
    for (const SqlRow& row : db.select(sql, args)) entries.append(OutboxEntry::read(row));
    return entries;
  });
  co_return co_await std::move(work2);
}

QCoro::Task<int> OutboxDao::dequeue(QString clientId) {
  auto work3 = db_.executor().run([clientId](SqlConnection& db) {
    // Matches by client id, so an entry that is already gone deletes nothing.
    return db.execute(QStringLiteral("DELETE FROM outbox WHERE client_id = ?"), {clientId});
  });
  co_return co_await std::move(work3);
}

QCoro::Task<> OutboxDao::markFailed(QString clientId, QString error) {
  auto work4 = db_.executor().run([clientId, error](SqlConnection& db) {
    // The count is raised inside the statement, without reading it first. created_at_ms is left
    // alone, so a failed entry stays at its place and pending() returns it again unless its chat
    // is skipped.
    db.execute(QStringLiteral("UPDATE outbox SET attempts = attempts + 1, last_error = ? WHERE client_id = ?"),
               {error, clientId});
  });
  co_await std::move(work4);
}

QCoro::Task<QStringList> OutboxDao::clientIdsForChats(QSet<QString> chatIds) {
  if (chatIds.isEmpty()) co_return QStringList{};
  auto work5 = db_.executor().run([chatIds](SqlConnection& db) {
    QStringList ids;
    // The query sets no order, so callers cannot take the ids as queue order. Ids needed after
    // deleteForChats() have to be read before it, since the rows are then gone.
    const SqlRows rows = db.select(
        QStringLiteral("SELECT client_id FROM outbox WHERE chat_id IN (%1)").arg(placeholders(chatIds.size())),
        idArgs(chatIds));
    for (const SqlRow& row : rows) ids.append(row.text(QStringLiteral("client_id")));
    return ids;
  });
  co_return co_await std::move(work5);
}

QCoro::Task<int> OutboxDao::deleteForChats(QSet<QString> chatIds) {
  // An empty set means no chats, not all of them.
  if (chatIds.isEmpty()) co_return 0;
  auto work6 = db_.executor().run([chatIds](SqlConnection& db) {
    return deleteWhereIn(db, TalvioSchema::outbox, QStringLiteral("chat_id"), chatIds);
  });
  co_return co_await std::move(work6);
}

}  // namespace talvio
