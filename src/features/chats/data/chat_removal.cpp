/*
 * Deletes what the local store holds about a set of chats, then tells the services outside it.
 * Both public methods run the same routine; its flag decides whether the outbox and the staged
 * files go too. The order matters: ids are read while their rows still exist, staged files are
 * released, the rows go in one transaction, and media and URLs are dropped after that. A failure
 * is logged and ends these steps, but the listeners are still told.
 */
#include "features/chats/data/chat_removal.h"

#include "shared/store/daos/dao_support.h"
#include "shared/store/daos/messages_dao.h"
#include "shared/store/daos/outbox_dao.h"
#include "shared/store/talvio_database.h"
#include "core/db/talvio_schema.h"
#include "core/diagnostics/developer_log.h"
#include "shared/local_cache/local_cache.h"

namespace talvio {

namespace {
const QString kChatRemovalLog = QStringLiteral("talvio.chats");
constexpr int kChatRemovalLogLevel = 900;
}  // namespace

ChatRemoval::ChatRemoval(std::shared_ptr<LocalCache> cache, ChatRemovalHooks hooks)
    : cache_(std::move(cache)), hooks_(std::move(hooks)) {}

QCoro::Task<> ChatRemoval::removeChats(QSet<QString> ids) {
  auto task = remove(std::move(ids), true);
  co_await std::move(task);
}

QCoro::Task<> ChatRemoval::removeVanished(QSet<QString> ids) {
  auto task = remove(std::move(ids), false);
  co_await std::move(task);
}

QCoro::Task<> ChatRemoval::remove(QSet<QString> ids, bool confirmed) {
  // An empty set ends here, so the listeners are not called either.
  if (ids.isEmpty()) co_return;
  // Held for the whole removal: the hooks and the cache must outlive the waits.
  auto cache = cache_;
  const ChatRemovalHooks hooks = hooks_;
  try {
    auto opening = cache->database();
    const std::shared_ptr<TalvioDatabase> db = co_await std::move(opening);
    // Read before the deletion, because the message rows that lead to these ids are about to go.
    auto attachments = db->messagesDao().attachmentIdsForChats(ids);
    const QSet<QString> mediaIds = co_await std::move(attachments);
    // Stays empty for chats that merely vanished from the list, so the release loop below then
    // does nothing and the log reports 0 unsent.
    QStringList clientIds;
    if (confirmed) {
      auto queued = db->outboxDao().clientIdsForChats(ids);
      clientIds = co_await std::move(queued);
      // Failed messages have no entry but keep their staged files for a
      // retry; they go with the chat, and so do their files.
      auto unsent = db->messagesDao().unsentClientIds(ids);
      const QSet<QString> unsentIds = co_await std::move(unsent);
      for (const QString& clientId : unsentIds) {
        // Joins both sources without repeats, so no file is released twice: outbox a, b and unsent
        // b, c give a, b, c.
        if (!clientIds.contains(clientId)) clientIds.append(clientId);
      }
    }
    // Files before rows: a staged file is never left behind without the
    // outbox row that names it.
    if (hooks.releaseStaged) {
      for (const QString& clientId : clientIds) {
        auto release = hooks.releaseStaged(clientId);
        co_await std::move(release);
      }
    }
    // One transaction, so a failure cannot leave a chat half deleted in the store.
    auto deletion = db->executor().transaction([ids, confirmed](SqlConnection& c) {
      const QString chatId = QStringLiteral("chat_id");
      if (confirmed) deleteWhereIn(c, TalvioSchema::outbox, chatId, ids);
      deleteWhereIn(c, TalvioSchema::cachedMessages, chatId, ids);
      deleteWhereIn(c, TalvioSchema::cachedGroupMembers, chatId, ids);
      deleteWhereIn(c, TalvioSchema::cachedPins, chatId, ids);
      deleteWhereIn(c, TalvioSchema::syncCursors, chatId, ids);
      deleteWhereIn(c, TalvioSchema::cachedChats, QStringLiteral("id"), ids);
    });
    co_await std::move(deletion);
    // Runs after the transaction has finished; if it throws, the media stays for the rows that are
    // still there.
    if (hooks.evictMedia) hooks.evictMedia(mediaIds);
    if (hooks.forgetUrls) hooks.forgetUrls(mediaIds);
    developerLog(kChatRemovalLog, kChatRemovalLogLevel,
                 QStringLiteral("removed %1 chat(s): %2 media, %3 unsent")
                     .arg(ids.size())
                     .arg(mediaIds.size())
                     .arg(clientIds.size()));
  } catch (...) {
    developerLog(kChatRemovalLog, kChatRemovalLogLevel,
                 QStringLiteral("could not remove a chat: ") + errorTypeName(std::current_exception()));
  }
  for (const auto& listener : hooks.listeners) {
    if (listener) listener(ids);
  }
}

}  // namespace talvio
