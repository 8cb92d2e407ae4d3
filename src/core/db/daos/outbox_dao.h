#pragma once

#include "core/db/tables/outbox.h"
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
// outbox), first in, first out by enqueue time.
class OutboxDao {
 public:
  explicit OutboxDao(TalvioDatabase& db) : db_(db) {}

  // A queued client id only gets its payload rewritten: it keeps its place,
  // its attempts and its last error.
  QCoro::Task<> enqueue(OutgoingMessage message, QDateTime now);
  // The oldest entry outside `skipChats`, or an empty list.
  QCoro::Task<QList<OutboxEntry>> pending(QSet<QString> skipChats = {});

  // Worker-side step, for callers composing a transaction.
  static void enqueueIn(SqlConnection& db, const OutgoingMessage& message, const QDateTime& now);
  QCoro::Task<int> dequeue(QString clientId);
  QCoro::Task<> markFailed(QString clientId, QString error);
  QCoro::Task<QStringList> clientIdsForChats(QSet<QString> chatIds);
  QCoro::Task<int> deleteForChats(QSet<QString> chatIds);

 private:
  TalvioDatabase& db_;
};

}  // namespace talvio
