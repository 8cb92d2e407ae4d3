/*
 * Moves queued messages through the local store, changing outbox entries and message rows by way
 * of their DAOs. The steps first await the database from the shared cache, then run their DAO
 * calls one after another. Where entry and row change in separate writes, the order decides what a
 * process that ends in between leaves behind, and the sender's start or next pass picks that up.
 * Steps that fail, confirm or remove a message finish by refreshing the chat's preview or dropping
 * the entry.
 */
#include "features/messages/data/outbox.h"

#include "shared/store/daos/messages_dao.h"
#include "shared/store/daos/outbox_dao.h"
#include "core/db/sql_connection.h"
#include "shared/store/talvio_database.h"
#include "core/diagnostics/uncaught_errors.h"
#include "shared/local_cache/local_cache.h"

namespace talvio {

Outbox::Outbox(std::shared_ptr<LocalCache> cache) : cache_(std::move(cache)) {}

// Takes the first of the pending entries, so the DAO's order decides which one counts as oldest.
// None means that nothing is queued outside the skipped chats.
QCoro::Task<std::optional<OutboxEntry>> Outbox::next(QSet<QString> skipChats) {
  auto db = co_await cache_->database();
  auto reading = db->outboxDao().pending(std::move(skipChats));
  const QList<OutboxEntry> entries = co_await std::move(reading);
  if (entries.isEmpty()) co_return std::nullopt;
  co_return entries.first();
}

QCoro::Task<std::optional<Message>> Outbox::row(QString clientId) {
  auto db = co_await cache_->database();
  auto finding = db->messagesDao().messageByClientId(clientId);
  co_return co_await std::move(finding);
}

// Returns without opening the store: that happens once per listener. The stream captures the cache
// rather than this object, so it may outlive the Outbox.
Stream<std::optional<Message>> Outbox::watchRow(QString clientId) {
  std::shared_ptr<LocalCache> cache = cache_;
  return Stream<std::optional<Message>>([cache, clientId](Listener<std::optional<Message>> out) -> Subscription {
    // The store opens first; the watch starts once it is open, unless the
    // listener left meanwhile.
    struct Watch {
      // Shared by the opening task and the subscription, since either may finish first: the
      // listener can leave before the store is open, or long after.
      Listener<std::optional<Message>> out;
      bool active = true;
      Subscription rows;
    };
    auto watch = std::make_shared<Watch>();
    watch->out = std::move(out);
    // The cache, the watch and the id are passed as parameters, not captured, because a coroutine
    // keeps its parameters in its frame while the captures die with the temporary lambda.
    spawn([](std::shared_ptr<LocalCache> cache, std::shared_ptr<Watch> watch, QString clientId) -> QCoro::Task<> {
      std::shared_ptr<TalvioDatabase> db;
      std::exception_ptr failure;
      try {
        auto opening = cache->database();
        db = co_await std::move(opening);
      } catch (...) {
        failure = std::current_exception();
      }
      // Checked before the failure, so a listener that has left gets neither an error nor a watch
      // that nobody would cancel.
      if (!watch->active) co_return;
      if (failure) {
        watch->out.onError(failure);
        co_return;
      }
      watch->rows = db->messagesDao().watchByClientId(clientId).listen(watch->out);
    }(cache, watch, clientId));
    // Clearing `active` stops a watch that has not begun yet, and cancelling `rows` ends one that
    // has.
    return Subscription([watch] {
      watch->active = false;
      watch->rows.cancel();
    });
  });
}

// The union of both sources, since either can name a message the other lacks: a row without an
// entry, or an entry whose row is not among the unsent ones. An id in both appears once.
QCoro::Task<QSet<QString>> Outbox::unsentClientIds() {
  auto db = co_await cache_->database();
  auto unsent = db->messagesDao().unsentClientIds();
  QSet<QString> kept = co_await std::move(unsent);
  auto queued = db->outboxDao().allClientIds();
  const QSet<QString> queuedIds = co_await std::move(queued);
  kept.unite(queuedIds);
  co_return kept;
}

QCoro::Task<> Outbox::queue(Message row, OutgoingMessage message, QDateTime now) {
  auto db = co_await cache_->database();
  auto writing = db->outboxDao().queue(std::move(row), std::move(message), std::move(now));
  co_await std::move(writing);
}

QCoro::Task<> Outbox::failOrphans() {
  auto db = co_await cache_->database();
  auto failing = db->messagesDao().failOrphanedSending();
  co_await std::move(failing);
}

QCoro::Task<> Outbox::drop(QString clientId) {
  auto db = co_await cache_->database();
  auto dequeuing = db->outboxDao().dequeue(clientId);
  co_await std::move(dequeuing);
}

// The row is read first because the failed copy is built from it and its chat id is needed for the
// preview. Without a row only the entry is dropped.
QCoro::Task<> Outbox::fail(QString clientId, std::optional<MessageContent> content) {
  auto db = co_await cache_->database();
  auto finding = db->messagesDao().messageByClientId(clientId);
  const std::optional<Message> row = co_await std::move(finding);
  if (row) {
    Message failed = row->withStatus(MessageStatus::failed);
    if (content) failed = failed.withContent(*content);
    auto writing = db->messagesDao().upsertMessages({failed});
    co_await std::move(writing);
    auto refreshing = cache_->refreshPreview(row->chatId, true);
    co_await std::move(refreshing);
  }
  // Dropped last: a process that ends before leaves a failed row with an
  // entry, which the next pass drops, never a "sending" row without one.
  auto dequeuing = db->outboxDao().dequeue(clientId);
  co_await std::move(dequeuing);
}

QCoro::Task<> Outbox::markAttempt(QString clientId, QString reason) {
  auto db = co_await cache_->database();
  auto marking = db->outboxDao().markFailed(clientId, reason);
  co_await std::move(marking);
}

// Stores the entry before looking at the row, so the row's status is read after that write. A row
// that stopped sending during the upload then has the fresh entry taken out again.
QCoro::Task<std::optional<Message>> Outbox::keepUploaded(OutgoingMessage message) {
  auto db = co_await cache_->database();
  auto storing = db->outboxDao().enqueue(message, cache_->now());
  co_await std::move(storing);
  auto rereading = db->messagesDao().messageByClientId(message.clientId);
  const std::optional<Message> now = co_await std::move(rereading);
  if (!now || now->status != MessageStatus::sending) {
    auto dequeuing = db->outboxDao().dequeue(message.clientId);
    co_await std::move(dequeuing);
    co_return std::nullopt;
  }
  const Message current = now->withContent(message.content);
  auto writing = db->messagesDao().upsertMessages({current});
  co_await std::move(writing);
  co_return current;
}

QCoro::Task<bool> Outbox::keepUploadedItem(OutgoingMessage message, std::shared_ptr<std::atomic<bool>> cancelled) {
  auto db = co_await cache_->database();
  const QDateTime now = cache_->now();
  // Check and both writes share one transaction, so no other write can change the status between
  // them. The captures are copies, as the work may run after this call has suspended.
  auto keeping = db->executor().transaction([message, cancelled, now](SqlConnection& connection) {
    const std::optional<Message> row = MessagesDao::messageByClientIdIn(connection, message.clientId);
    // The flag is read inside the transaction, so a cancel set while it waited for its turn still
    // counts.
    if (!row || row->status != MessageStatus::sending || cancelled->load()) return false;
    OutboxDao::enqueueIn(connection, message, now);
    MessagesDao::upsertMessagesIn(connection, {row->withContent(message.content)});
    return true;
  });
  co_return co_await std::move(keeping);
}

// The row is confirmed before the entry goes: if the process ends in between, the next pass finds
// a row that no longer reads "sending" and only drops the entry, rather than sending the message
// twice.
QCoro::Task<> Outbox::confirm(Message confirmed, QString chatId) {
  auto db = co_await cache_->database();
  auto confirming = db->messagesDao().confirmSent(confirmed);
  co_await std::move(confirming);
  auto dequeuing = db->outboxDao().dequeue(confirmed.clientId);
  co_await std::move(dequeuing);
  auto refreshing = cache_->refreshPreview(chatId);
  co_await std::move(refreshing);
}

// The entry goes first, so a process that ends here leaves a "sending" row without one, which
// failOrphans() turns to "failed". The row is then read again, and one that was sent or failed
// meanwhile stays.
QCoro::Task<> Outbox::removeSending(QString clientId) {
  auto db = co_await cache_->database();
  auto dequeuing = db->outboxDao().dequeue(clientId);
  co_await std::move(dequeuing);
  auto rereading = db->messagesDao().messageByClientId(clientId);
  const std::optional<Message> now = co_await std::move(rereading);
  if (!now || now->status != MessageStatus::sending) co_return;
  auto deleting = db->messagesDao().deleteMessage(clientId);
  co_await std::move(deleting);
  auto refreshing = cache_->refreshPreview(now->chatId, true);
  co_await std::move(refreshing);
}

// Deletes by client id without reading the status again, unlike removeSending(), so the caller
// must be sure that the row has failed.
QCoro::Task<> Outbox::removeFailed(Message row) {
  auto db = co_await cache_->database();
  auto dequeuing = db->outboxDao().dequeue(row.clientId);
  co_await std::move(dequeuing);
  auto deleting = db->messagesDao().deleteMessage(row.clientId);
  co_await std::move(deleting);
  auto refreshing = cache_->refreshPreview(row.chatId, true);
  co_await std::move(refreshing);
}

// Writes the caller's copy of the row with the new content and does not reread the stored one, so
// `row` has to be current. The outbox entry is not touched.
QCoro::Task<> Outbox::narrowFailed(Message row, MessageContent content) {
  auto db = co_await cache_->database();
  auto writing = db->messagesDao().upsertMessages({row.withContent(std::move(content))});
  co_await std::move(writing);
}

}  // namespace talvio
