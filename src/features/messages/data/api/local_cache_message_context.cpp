/*
 * Answers questions about cached messages, names and sync cursors from the local database, and
 * applies remote changes to it. The operations on the store go through openStore, which yields no
 * database once close was called, and each then returns an empty answer. Exceptions are caught
 * inside the operations and logged, so a caller sees the same empty value for a failure, a closed
 * context and a missing row.
 */
#include "features/messages/data/api/local_cache_message_context.h"

#include "shared/store/daos/chats_dao.h"
#include "shared/store/daos/messages_dao.h"
#include "shared/store/daos/people_dao.h"
#include "shared/store/talvio_database.h"
#include "core/diagnostics/developer_log.h"
#include "shared/local_cache/local_cache.h"

namespace talvio {

namespace {

const QString kMessageContextLog = QStringLiteral("talvio.messages");

// Call this only from inside a catch block: it logs std::current_exception, which is null when no
// exception is being handled.
void logUnreadable() {
  developerLog(kMessageContextLog, LogLevel::warning, QStringLiteral("the cache could not be read: "), std::current_exception());
}

}  // namespace

LocalCacheMessageContext::LocalCacheMessageContext(std::shared_ptr<LocalCache> cache) : cache_(std::move(cache)) {}

QCoro::Task<std::shared_ptr<TalvioDatabase>> LocalCacheMessageContext::openStore() {
  auto db = co_await cache_->database();
  // Checked after the wait, because close may have run while the database was opening; a check
  // before it would miss that.
  if (closed_) co_return std::shared_ptr<TalvioDatabase>();
  co_return db;
}

QCoro::Task<std::optional<Message>> LocalCacheMessageContext::cachedMessage(QString chatId, QString messageId) {
  auto found = cachedMessageAnywhere(messageId);
  std::optional<Message> message = co_await std::move(found);
  // A server id is matched within its chat only.
  if (message && message->chatId != chatId) co_return std::nullopt;
  co_return message;
}

QCoro::Task<std::optional<Message>> LocalCacheMessageContext::cachedMessageAnywhere(QString messageId) {
  try {
    auto db = co_await openStore();
    if (!db) co_return std::nullopt;
    auto read = db->messagesDao().messageById(messageId);
    co_return co_await std::move(read);
  } catch (...) {
    logUnreadable();
  }
  co_return std::nullopt;
}

// Tries three sources in order: the user's own profile, the people table, then the peer names of
// direct chats. An id that none of them can name is left out of the result, so callers must expect
// fewer entries than they asked for.
QCoro::Task<QHash<QString, QString>> LocalCacheMessageContext::namesOf(QSet<QString> userIds) {
  QHash<QString, QString> names;
  if (userIds.isEmpty()) co_return names;
  try {
    auto loadMe = cache_->me();
    const std::optional<PersonRef> me = co_await std::move(loadMe);
    auto db = co_await openStore();
    if (!db) co_return QHash<QString, QString>{};
    for (const QString& id : userIds) {
      // An own profile with an empty name does not count; the id then goes on to the people table
      // like any other.
      if (me && me->id == id && !me->name.isEmpty()) {
        names.insert(id, me->name);
        continue;
      }
      // Each lookup below is a wait during which close may run, so the flag is tested again before
      // every further read. Names found so far are dropped then.
      if (closed_) co_return QHash<QString, QString>{};
      auto read = db->peopleDao().person(id);
      const std::optional<Person> person = co_await std::move(read);
      if (person && !person->name.isEmpty()) names.insert(id, person->name);
    }
    // The chats are read only if a name is still missing: with three ids asked for and two found,
    // this runs; with three found it does not.
    if (names.size() < userIds.size() && !closed_) {
      auto readChats = db->chatsDao().chats();
      const QList<Chat> chats = co_await std::move(readChats);
      for (const Chat& chat : chats) {
        const auto* direct = chat.kind.as<DirectChatKind>();
        // Names already found win over the chat's copy, and with several direct chats for one peer
        // the first usable name stays.
        if (!direct || !userIds.contains(direct->peerId) || names.contains(direct->peerId)) continue;
        if (direct->peerName.trimmed().isEmpty()) continue;
        names.insert(direct->peerId, direct->peerName);
      }
    }
  } catch (...) {
    logUnreadable();
    co_return QHash<QString, QString>{};
  }
  co_return names;
}

QCoro::Task<> LocalCacheMessageContext::applyChanges(QString chatId, QSet<QString> deletedIds, QList<Message> changed) {
  if (deletedIds.isEmpty() && changed.isEmpty()) co_return;
  try {
    // Checked after the last wait before the write is queued: a write queued
    // before the close runs before whatever the closer queues next.
    auto db = co_await openStore();
    if (!db) co_return;
    auto applying = db->messagesDao().applyChanges(chatId, deletedIds, changed);
    const bool touched = co_await std::move(applying);
    // The preview is refreshed only when the store reports a change and the context is still open.
    if (touched && !closed_) {
      auto refresh = cache_->refreshPreview(chatId, true);
      co_await std::move(refresh);
    }
  } catch (...) {
    logUnreadable();
  }
}

// The two deletions are separate steps. If the first throws, the second is skipped and the cursor
// stays.
QCoro::Task<> LocalCacheMessageContext::forgetThread(QString chatId) {
  try {
    auto db = co_await openStore();
    if (!db) co_return;
    auto drop = db->messagesDao().deleteSyncedForChat(chatId);
    co_await std::move(drop);
    // The cursor goes with its rows, or a later read would skip their changes.
    auto dropCursor = db->syncCursorsDao().deleteForChats({chatId});
    co_await std::move(dropCursor);
  } catch (...) {
    logUnreadable();
  }
}

QCoro::Task<std::optional<qint64>> LocalCacheMessageContext::newestCachedSeq(QString chatId) {
  try {
    auto db = co_await openStore();
    if (!db) co_return std::nullopt;
    auto read = db->messagesDao().newestSeq(chatId);
    co_return co_await std::move(read);
  } catch (...) {
    logUnreadable();
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<QDateTime>> LocalCacheMessageContext::oldestCachedSentAt(QString chatId) {
  try {
    auto db = co_await openStore();
    if (!db) co_return std::nullopt;
    auto read = db->messagesDao().oldestSentAt(chatId);
    co_return co_await std::move(read);
  } catch (...) {
    logUnreadable();
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<ChangesCursor>> LocalCacheMessageContext::changesCursor(QString chatId) {
  try {
    auto db = co_await openStore();
    if (!db) co_return std::nullopt;
    auto read = db->syncCursorsDao().cursor(chatId);
    co_return co_await std::move(read);
  } catch (...) {
    logUnreadable();
  }
  co_return std::nullopt;
}

QCoro::Task<> LocalCacheMessageContext::saveChangesCursor(QString chatId, ChangesCursor cursor) {
  try {
    auto db = co_await openStore();
    if (!db) co_return;
    auto write = db->syncCursorsDao().save(chatId, cursor);
    co_await std::move(write);
  } catch (...) {
    logUnreadable();
  }
}

// Does not cancel waits already under way; they find the flag at their next check.
void LocalCacheMessageContext::close() { closed_ = true; }

}  // namespace talvio
