/*
 * Keeps the unsent messages in the outbox table and hands them out oldest first: queueIn stores an
 * entry, pending picks the next one, and then dequeue removes it or markFailed counts the attempt
 * and leaves it queued. The coroutines hand a job to the database executor with their arguments
 * captured by value and await it; the static steps take a connection, so they can run inside a
 * caller's own job. Beside each entry queueIn keeps a copy of the message row, from which
 * restoreRowsIn rebuilds rows missing from the cache. That runs in the first job of a newly opened
 * store.
 */
#include "shared/store/daos/outbox_dao.h"

#include "shared/store/daos/dao_support.h"
#include "shared/store/daos/messages_dao.h"
#include "shared/store/daos/payload_json.h"
#include "core/diagnostics/developer_log.h"
#include "shared/store/talvio_database.h"
#include "core/db/talvio_schema.h"

#include <nlohmann/json.hpp>

namespace talvio {

OutgoingMessage OutboxEntryMessage::message(const OutboxEntry& entry) {
  return OutgoingMessage::fromJson(decodePayload(entry.payload));
}

void OutboxDao::enqueueIn(SqlConnection& db, const OutgoingMessage& message, const QDateTime& now) {
  const auto companion =
      OutboxCompanion::insert(message.clientId, message.chatId, encodePayload(message.toJson()), toMs(now));
  // An entry queued at 1000 and enqueued again at 5000 keeps created_at_ms 1000, so pending still
  // hands it out before one queued at 2000.
  upsertColumns(db, outboxTable(), companion.toColumns(), QStringLiteral("client_id"),
                {QStringLiteral("chat_id"), QStringLiteral("created_at_ms")});
}

void OutboxDao::queueIn(SqlConnection& db, const Message& row, const OutgoingMessage& message, const QDateTime& now) {
  // Two commits, the outbox store's first: its own file, synchronous. One
  // transaction over both files would commit the cache first, and a process
  // ending between the two would leave a "sending" row that nothing sends.
  db.transaction([&] {
    // Entry and copy commit together: restoreRowsIn joins the two tables, so an entry without its
    // copy would get no row back. The join also needs row.clientId and message.clientId to be
    // equal.
    enqueueIn(db, message, now);
    db.execute(QStringLiteral("INSERT INTO outbox_rows (client_id, payload) VALUES (?, ?) "
                              "ON CONFLICT (client_id) DO UPDATE SET payload = excluded.payload"),
               {row.clientId, encodePayload(row.toJson())});
  });
  db.transaction([&] { MessagesDao::upsertMessagesIn(db, {row}); });
}

QCoro::Task<> OutboxDao::queue(Message row, OutgoingMessage message, QDateTime now) {
  // Started with run, not transaction, because queueIn opens its two transactions itself and an
  // outer one would tie their commits together.
  auto queueing =
      db_.executor().run([row, message, now](SqlConnection& db) { queueIn(db, row, message, now); });
  co_await std::move(queueing);
}

int OutboxDao::restoreRowsIn(SqlConnection& db) {
  // Picks the entries that have a kept copy but no cached message. Rows already in the cache are
  // left alone, so a second run writes nothing for them.
  const SqlRows missing = db.select(QStringLiteral(
      "SELECT o.client_id, o.payload AS outgoing, r.payload AS row FROM outbox AS o "
      "JOIN outbox_rows AS r ON r.client_id = o.client_id "
      "WHERE NOT EXISTS (SELECT 1 FROM cached_messages AS m WHERE m.client_id = o.client_id)"));
  QList<Message> rows;
  for (const SqlRow& entry : missing) {
    // The try covers one entry, so a payload that does not parse costs only its own row and the
    // loop goes on.
    try {
      const Message kept = Message::fromJson(decodePayload(entry.text(QStringLiteral("row"))));
      const OutgoingMessage outgoing = OutgoingMessage::fromJson(decodePayload(entry.text(QStringLiteral("outgoing"))));
      // The copy dates from queueIn, while enqueue may have rewritten the entry's payload since,
      // so the content comes from the entry and the rest from the copy.
      rows.append(kept.withContent(outgoing.content).withStatus(MessageStatus::sending));
    } catch (...) {
      // The sender drops an entry it cannot read; nothing to bring back.
      developerLog(QStringLiteral("talvio.outbox"), LogLevel::warning,
                   QStringLiteral("could not bring back an unsent message's row: "), std::current_exception());
    }
  }
  if (!rows.isEmpty()) MessagesDao::upsertMessagesIn(db, rows);
  return int(rows.size());
}

int OutboxDao::countIn(SqlConnection& db) {
  // count(*) yields one integer even for an empty table, so std::get finds its type and the answer
  // is 0.
  const SqlValue count = db.scalar(QStringLiteral("SELECT count(*) FROM outbox"));
  return int(std::get<std::int64_t>(count));
}

QCoro::Task<> OutboxDao::enqueue(OutgoingMessage message, QDateTime now) {
  auto enqueueing = db_.executor().run([message, now](SqlConnection& db) { enqueueIn(db, message, now); });
  co_await std::move(enqueueing);
}

QCoro::Task<QList<OutboxEntry>> OutboxDao::pending(QSet<QString> skipChats) {
  auto findingNext = db_.executor().run([skipChats](SqlConnection& db) {
    QString sql = QStringLiteral("SELECT * FROM outbox");
    SqlArgs args;
    // The filter is added only when there are chats to skip; its placeholders and arguments come
    // from the same set, so their numbers match.
    if (!skipChats.isEmpty()) {
      sql += QStringLiteral(" WHERE chat_id NOT IN (%1)").arg(placeholders(skipChats.size()));
      args = idArgs(skipChats);
    }
    // rowid breaks ties between entries of one millisecond in insertion order.
    sql += QStringLiteral(" ORDER BY created_at_ms ASC, rowid ASC LIMIT 1");
    QList<OutboxEntry> entries;
    for (const SqlRow& row : db.select(sql, args)) entries.append(OutboxEntry::read(row));
    return entries;
  });
  co_return co_await std::move(findingNext);
}

QCoro::Task<int> OutboxDao::dequeue(QString clientId) {
  auto dequeueing = db_.executor().run([clientId](SqlConnection& db) {
    // Once the entry is gone, a copy left in outbox_rows brings nothing back, since restoreRowsIn
    // starts from outbox. Answers 0 when the id is not queued.
    return db.execute(QStringLiteral("DELETE FROM outbox WHERE client_id = ?"), {clientId});
  });
  co_return co_await std::move(dequeueing);
}

QCoro::Task<> OutboxDao::markFailed(QString clientId, QString error) {
  auto markingFailed = db_.executor().run([clientId, error](SqlConnection& db) {
    // The count is raised in SQL, with no earlier read that could be stale. created_at_ms stays,
    // so pending returns this entry first again unless its chat is skipped.
    db.execute(QStringLiteral("UPDATE outbox SET attempts = attempts + 1, last_error = ? WHERE client_id = ?"),
               {error, clientId});
  });
  co_await std::move(markingFailed);
}

QCoro::Task<QStringList> OutboxDao::clientIdsForChats(QSet<QString> chatIds) {
  if (chatIds.isEmpty()) co_return QStringList{};
  auto readingIds = db_.executor().run([chatIds](SqlConnection& db) {
    QStringList ids;
    const SqlRows rows = db.select(
        QStringLiteral("SELECT client_id FROM outbox WHERE chat_id IN (%1)").arg(placeholders(chatIds.size())),
        idArgs(chatIds));
    for (const SqlRow& row : rows) ids.append(row.text(QStringLiteral("client_id")));
    return ids;
  });
  co_return co_await std::move(readingIds);
}

QCoro::Task<QSet<QString>> OutboxDao::allClientIds() {
  auto readingIds = db_.executor().run([](SqlConnection& db) {
    QSet<QString> ids;
    for (const SqlRow& row : db.select(QStringLiteral("SELECT client_id FROM outbox"))) {
      ids.insert(row.text(QStringLiteral("client_id")));
    }
    return ids;
  });
  co_return co_await std::move(readingIds);
}

QCoro::Task<int> OutboxDao::deleteForChats(QSet<QString> chatIds) {
  // No chats means nothing to delete: answers 0 without giving the executor a job.
  if (chatIds.isEmpty()) co_return 0;
  auto deleting = db_.executor().run([chatIds](SqlConnection& db) {
    return deleteWhereIn(db, TalvioSchema::outbox, QStringLiteral("chat_id"), chatIds);
  });
  co_return co_await std::move(deleting);
}

}  // namespace talvio
