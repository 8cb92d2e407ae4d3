#pragma once

#include "core/db/tables/outbox.h"
#include "features/messages/domain/message.h"
#include "features/messages/domain/outgoing_message.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QStringList>

namespace talvio {

class SqlConnection;
class TalvioDatabase;

// The outgoing message an outbox entry holds; throws when its payload cannot be read.
namespace OutboxEntryMessage {
OutgoingMessage message(const OutboxEntry& entry);
}

// The persistent queue of messages the backend has not accepted yet (table
// outbox in the outbox store), first in, first out by enqueue time.
class OutboxDao {
 public:
  explicit OutboxDao(TalvioDatabase& db) : db_(db) {}

  // Queues a message the user sent, with its provisional row: first the entry
  // and a copy of the row in the outbox store (on the disk when it returns),
  // then the row in the cache. A process that ends between the two leaves the
  // entry, whose row the next opening brings back (restoreRowsIn).
  QCoro::Task<> queue(Message row, OutgoingMessage message, QDateTime now);

  // A queued client id only gets its payload rewritten: it keeps its place,
  // its attempts and its last error.
  QCoro::Task<> enqueue(OutgoingMessage message, QDateTime now);
  // The oldest entry outside `skipChats`, or an empty list.
  QCoro::Task<QList<OutboxEntry>> pending(QSet<QString> skipChats = {});

  // Worker-side steps, for callers composing a transaction.
  static void enqueueIn(SqlConnection& db, const OutgoingMessage& message, const QDateTime& now);
  static void queueIn(SqlConnection& db, const Message& row, const OutgoingMessage& message, const QDateTime& now);
  // Writes the row of each entry that has none in the cache, from the copy kept
  // with the entry: "sending", with the entry's own (possibly rewritten)
  // content. Returns how many it wrote.
  static int restoreRowsIn(SqlConnection& db);
  // The number of entries.
  static int countIn(SqlConnection& db);
  QCoro::Task<int> dequeue(QString clientId);
  QCoro::Task<> markFailed(QString clientId, QString error);
  QCoro::Task<QStringList> clientIdsForChats(QSet<QString> chatIds);
  QCoro::Task<QSet<QString>> allClientIds();
  QCoro::Task<int> deleteForChats(QSet<QString> chatIds);

 private:
  TalvioDatabase& db_;
};

}  // namespace talvio
