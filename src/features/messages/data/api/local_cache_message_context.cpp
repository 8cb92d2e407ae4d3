#include "features/messages/data/api/local_cache_message_context.h"

#include "core/db/daos/chats_dao.h"
#include "core/db/daos/messages_dao.h"
#include "core/db/daos/people_dao.h"
#include "core/db/talvio_database.h"
#include "core/diagnostics/developer_log.h"
#include "core/sync/local_cache.h"

namespace talvio {

namespace {

const QString kMessageContextLog = QStringLiteral("talvio.messages");

void logUnreadable() {
  developerLog(kMessageContextLog, LogLevel::warning, QStringLiteral("the cache could not be read: "), std::current_exception());
}

}  // namespace

LocalCacheMessageContext::LocalCacheMessageContext(std::shared_ptr<LocalCache> cache) : cache_(std::move(cache)) {}

QCoro::Task<std::optional<Message>> LocalCacheMessageContext::cachedMessage(QString chatId, QString messageId) {
  auto found = cachedMessageAnywhere(messageId);
  std::optional<Message> message = co_await std::move(found);
  // A server id is matched within its chat only.
  if (message && message->chatId != chatId) co_return std::nullopt;
  co_return message;
}

QCoro::Task<std::optional<Message>> LocalCacheMessageContext::cachedMessageAnywhere(QString messageId) {
  try {
    auto db = co_await cache_->database();
    auto read = db->messagesDao().messageById(messageId);
    co_return co_await std::move(read);
  } catch (...) {
    logUnreadable();
  }
  co_return std::nullopt;
}

QCoro::Task<QHash<QString, QString>> LocalCacheMessageContext::namesOf(QSet<QString> userIds) {
  QHash<QString, QString> names;
  if (userIds.isEmpty()) co_return names;
  try {
    auto loadMe = cache_->me();
    const std::optional<PersonRef> me = co_await std::move(loadMe);
    auto db = co_await cache_->database();
    for (const QString& id : userIds) {
      if (me && me->id == id && !me->name.isEmpty()) {
        names.insert(id, me->name);
        continue;
      }
      auto read = db->peopleDao().person(id);
      const std::optional<Person> person = co_await std::move(read);
      if (person && !person->name.isEmpty()) names.insert(id, person->name);
    }
    if (names.size() < userIds.size()) {
      auto readChats = db->chatsDao().chats();
      const QList<Chat> chats = co_await std::move(readChats);
      for (const Chat& chat : chats) {
        const auto* direct = chat.kind.as<DirectChatKind>();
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
    auto db = co_await cache_->database();
    bool deletedAny = false;
    for (const QString& id : deletedIds) {
      auto remove = db->messagesDao().deleteById(id, chatId);
      deletedAny = (co_await std::move(remove)) > 0 || deletedAny;
    }
    QList<Message> stored;
    for (const Message& message : changed) {
      if (!message.id) continue;
      auto read = db->messagesDao().messageById(*message.id);
      const std::optional<Message> cached = co_await std::move(read);
      // Changes only patch rows already held in the same chat.
      if (!cached || cached->chatId != chatId || message.chatId != chatId) continue;
      Message value = message;
      value.clientId = cached->clientId;
      stored.append(value);
    }
    if (!stored.isEmpty()) {
      auto write = db->messagesDao().upsertMessages(stored);
      co_await std::move(write);
    }
    if (!stored.isEmpty() || deletedAny) {
      auto refresh = cache_->refreshPreview(chatId, true);
      co_await std::move(refresh);
    }
  } catch (...) {
    logUnreadable();
  }
}

QCoro::Task<> LocalCacheMessageContext::forgetThread(QString chatId) {
  try {
    auto db = co_await cache_->database();
    auto drop = db->messagesDao().deleteSyncedForChat(chatId);
    co_await std::move(drop);
    auto dropCursor = db->syncCursorsDao().deleteForChats({chatId});
    co_await std::move(dropCursor);
  } catch (...) {
    logUnreadable();
  }
}

QCoro::Task<std::optional<qint64>> LocalCacheMessageContext::newestCachedSeq(QString chatId) {
  try {
    auto db = co_await cache_->database();
    auto read = db->messagesDao().newestSeq(chatId);
    co_return co_await std::move(read);
  } catch (...) {
    logUnreadable();
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<QDateTime>> LocalCacheMessageContext::oldestCachedSentAt(QString chatId) {
  try {
    auto db = co_await cache_->database();
    auto read = db->messagesDao().oldestSentAt(chatId);
    co_return co_await std::move(read);
  } catch (...) {
    logUnreadable();
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<ChangesCursor>> LocalCacheMessageContext::changesCursor(QString chatId) {
  try {
    auto db = co_await cache_->database();
    auto read = db->syncCursorsDao().cursor(chatId);
    co_return co_await std::move(read);
  } catch (...) {
    logUnreadable();
  }
  co_return std::nullopt;
}

QCoro::Task<> LocalCacheMessageContext::saveChangesCursor(QString chatId, ChangesCursor cursor) {
  try {
    auto db = co_await cache_->database();
    auto write = db->syncCursorsDao().save(chatId, cursor);
    co_await std::move(write);
  } catch (...) {
    logUnreadable();
  }
}

}  // namespace talvio
