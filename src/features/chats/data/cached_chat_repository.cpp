/*
 * Serves chats from the local store while a mirror keeps that store in step with the remote
 * repository. The watch methods read from the store through mirroredCache, and remote lists enter
 * by way of applyRemote, which writes what changed and removes chats that are gone. User actions
 * go through optimistic, which changes the stored row first, calls the remote and puts the row
 * back on failure. localWrites_ links the two paths: it remembers when a chat was stored locally,
 * so a list asked for earlier can't remove it.
 */
#include "features/chats/data/cached_chat_repository.h"

#include "shared/store/daos/chats_dao.h"
#include "shared/store/daos/dao_support.h"
#include "shared/store/talvio_database.h"
#include "core/db/talvio_schema.h"
#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "shared/local_cache/local_cache.h"
#include "core/sync/mirrored_cache.h"
#include "core/sync/remote_mirror.h"
#include "core/utils/clock.h"
#include "features/chats/data/chat_removal.h"

namespace talvio {

namespace {
const QString kCachedChatRepositoryLog = QStringLiteral("talvio.chats");
constexpr int kCachedChatRepositoryLogLevel = 900;
}  // namespace

// Built in two steps because the mirror's callback needs a weak pointer to a repository that a
// shared_ptr already owns. A null clock falls back to Clock::current().
std::shared_ptr<CachedChatRepository> CachedChatRepository::create(std::shared_ptr<ChatRepository> remote,
                                                                   std::shared_ptr<LocalCache> cache,
                                                                   std::shared_ptr<const OnlineSignal> online,
                                                                   std::shared_ptr<ChatRemoval> removal, Clock* clock) {
  std::shared_ptr<CachedChatRepository> repository(
      new CachedChatRepository(remote, std::move(cache), std::move(removal), clock ? *clock : Clock::current()));
  // The repository holds the mirror, so a strong pointer in the mirror's callback would form a
  // cycle and neither would ever be freed.
  std::weak_ptr<CachedChatRepository> weak = repository;
  Clock* clockRef = &repository->clock_;

  std::function<Stream<ChatListSnapshot>()> lists;
  std::function<Stream<AppFailure>()> failures;
  // The API repository supplies its own snapshots, with their completeness and request time, and a
  // stream of failures. Any other repository gives plain lists, which are wrapped below, and the
  // failures function stays empty.
  if (auto api = std::dynamic_pointer_cast<ApiChatRepository>(remote)) {
    std::weak_ptr<ApiChatRepository> weakApi = api;
    lists = [weakApi] {
      auto api = weakApi.lock();
      return api ? api->watchSnapshots() : Stream<ChatListSnapshot>::never();
    };
    failures = [weakApi] {
      auto api = weakApi.lock();
      return api ? api->listFailures() : Stream<AppFailure>::never();
    };
  } else {
    std::weak_ptr<ChatRepository> weakRemote = remote;
    lists = [weakRemote, clockRef] {
      auto remote = weakRemote.lock();
      if (!remote) return Stream<ChatListSnapshot>::never();
      return remote->watchChats().map([clockRef](const QList<Chat>& chats) {
        ChatListSnapshot snapshot;
        snapshot.chats = chats;
        // A plain list has no completeness flag, so each one counts as the full set and
        // applyRemote may delete stored chats that it lacks.
        snapshot.complete = true;
        snapshot.requestedAt = clockRef->monotonicNow();
        return snapshot;
      });
    };
  }
  repository->mirror_ = RemoteMirror<ChatListSnapshot>::create(
      [weak](ChatListSnapshot snapshot) -> QCoro::Task<> {
        // Locking keeps the repository alive until this snapshot is applied; once it is gone, the
        // snapshot is dropped.
        auto self = weak.lock();
        if (!self) co_return;
        auto apply = self->applyRemote(std::move(snapshot));
        co_await std::move(apply);
      },
      QStringLiteral("chats"), std::move(online), std::move(lists), std::move(failures));
  return repository;
}

CachedChatRepository::CachedChatRepository(std::shared_ptr<ChatRepository> remote, std::shared_ptr<LocalCache> cache,
                                           std::shared_ptr<ChatRemoval> removal, Clock& clock)
    : remote_(std::move(remote)), cache_(std::move(cache)), removal_(std::move(removal)), clock_(clock) {}

CachedChatRepository::~CachedChatRepository() { dispose(); }

// Can be called more than once, and the destructor calls it too. The mirror's own disposal is a
// task, so it is spawned and may still be running when this returns.
void CachedChatRepository::dispose() {
  if (!mirror_ || mirror_->isDisposed()) return;
  spawn(mirror_->dispose());
}

// The opener captures the cache and not this, so opening the store later doesn't depend on the
// repository still existing. The predicate tells mirroredCache which reads count as empty.
Stream<QList<Chat>> CachedChatRepository::watchChats() {
  auto cache = cache_;
  return mirroredCache<QList<Chat>>(
      [cache]() -> QCoro::Task<Stream<QList<Chat>>> {
        auto opening = cache->database();
        const auto db = co_await std::move(opening);
        co_return db->chatsDao().watchChats();
      },
      mirror_, [](const QList<Chat>& chats) { return chats.isEmpty(); }, true);
}

Stream<ChatListRead> CachedChatRepository::watchChatsFromTop() {
  auto cache = cache_;
  return mirroredCache<ChatListRead>(
      [cache]() -> QCoro::Task<Stream<ChatListRead>> {
        auto opening = cache->database();
        const auto db = co_await std::move(opening);
        co_return db->chatsDao().watchChatsFromTop();
      },
      mirror_, [](const ChatListRead& read) { return read.chats.isEmpty(); }, true);
}

// A chat missing from the store arrives as nullopt and counts as empty. distinct drops repeats, so
// a store change that leaves this chat equal isn't passed on.
Stream<std::optional<Chat>> CachedChatRepository::watchChat(QString chatId) {
  auto cache = cache_;
  return mirroredCache<std::optional<Chat>>(
             [cache, chatId]() -> QCoro::Task<Stream<std::optional<Chat>>> {
               auto opening = cache->database();
               const auto db = co_await std::move(opening);
               co_return db->chatsDao().watchChat(chatId);
             },
             mirror_, [](const std::optional<Chat>& chat) { return !chat.has_value(); }, true)
      .distinct();
}

// Uses the monotonic clock because applyRemote compares the value with a snapshot's requestedAt.
// Only the latest write per chat is kept.
void CachedChatRepository::noteLocalWrite(const QString& chatId) { localWrites_.insert(chatId, clock_.monotonicNow()); }

// Brings the store in line with one remote list. The changes are worked out first and then written
// in one transaction, and removeVanished runs last, for the chats that were deleted.
QCoro::Task<> CachedChatRepository::applyRemote(ChatListSnapshot snapshot) {
  auto self = shared_from_this();
  // The rows compared and written below are the ones withLocalPreviews returns, not the snapshot's
  // own.
  auto previews = cache_->withLocalPreviews(snapshot.chats);
  const QList<Chat> prepared = co_await std::move(previews);
  QSet<QString> listed;
  for (const Chat& chat : snapshot.chats) listed.insert(chat.id);

  auto opening = cache_->database();
  const auto db = co_await std::move(opening);
  QSet<QString> vanished;
  // An incomplete list skips the block below: all its rows are upserted without a comparison and
  // nothing is deleted.
  QList<Chat> changed = prepared;
  // Only a complete list says a chat is gone, and never for a row written
  // after the list was asked for.
  if (snapshot.complete) {
    auto reading = db->chatsDao().chats();
    const QList<Chat> stored = co_await std::move(reading);
    QHash<QString, Chat> storedById;
    storedById.reserve(stored.size());
    for (const Chat& chat : stored) {
      storedById.insert(chat.id, chat);
      // Ids in unmapped are kept even though they are not among the snapshot's chats, so absence
      // from that list alone doesn't delete a row.
      if (listed.contains(chat.id) || snapshot.unmapped.contains(chat.id)) continue;
      const auto written = localWrites_.constFind(chat.id);
      // With a list requested at 100, a chat written locally at 100 or 120 is kept, while one
      // written at 90 and not listed is removed. The tie goes to the local row.
      if (written != localWrites_.constEnd() && *written >= snapshot.requestedAt) continue;
      vanished.insert(chat.id);
    }
    // A list of 10,000 chats where one changed writes one row: the store's
    // watchers are told of what changed only.
    changed.removeIf([&storedById](const Chat& chat) {
      const auto it = storedById.constFind(chat.id);
      return it != storedById.constEnd() && *it == chat;
    });
  }
  if (changed.isEmpty() && vanished.isEmpty()) co_return;
  // Upserts and deletes share one transaction, so a failure can't leave only half of the list
  // applied. The lambda holds its own copies of both sets.
  auto writing = db->executor().transaction([changed, vanished](SqlConnection& c) {
    for (const Chat& chat : changed) ChatsDao::upsertChatIn(c, chat);
    if (!vanished.isEmpty()) deleteWhereIn(c, TalvioSchema::cachedChats, QStringLiteral("id"), vanished);
  });
  co_await std::move(writing);
  // Runs only after the delete has gone through. If the transaction throws, the local write times
  // stay and removeVanished isn't called for chats that are still stored.
  if (!vanished.isEmpty()) {
    for (const QString& id : vanished) localWrites_.remove(id);
    auto removal = removal_->removeVanished(vanished);
    co_await std::move(removal);
  }
}

// Applies change to the stored row, runs call, and on an error result restores the old row. before
// and after are set only once the local write has succeeded, so they also record whether there is
// anything to undo. The result returned is the remote one, whatever happened in the cache.
QCoro::Task<Result<void>> CachedChatRepository::optimistic(QString chatId, std::function<Chat(const Chat&)> change,
                                                           std::function<QCoro::Task<Result<void>>()> call) {
  auto self = shared_from_this();
  std::optional<Chat> before;
  std::optional<Chat> after;
  try {
    auto opening = cache_->openStore();
    const auto db = co_await std::move(opening);
    std::optional<Chat> stored;
    // openStore may give no database. The local change is then skipped and the remote call still
    // runs.
    if (db) {
      auto reading = db->chatsDao().chat(chatId);
      stored = co_await std::move(reading);
    }
    // Checked again here because the cache may have closed while the read was awaited.
    if (stored && !cache_->isClosed()) {
      const Chat changed = change(*stored);
      // A change that alters nothing writes nothing and leaves after unset, so a failed call has
      // nothing to put back.
      if (!(changed == *stored)) {
        auto writing = db->chatsDao().upsertChat(changed);
        co_await std::move(writing);
        before = stored;
        after = changed;
      }
    }
  } catch (...) {
    // A cache failure is logged and doesn't stop the remote call. Clearing both values makes sure
    // no restore is tried.
    developerLog(kCachedChatRepositoryLog, kCachedChatRepositoryLogLevel,
                 QStringLiteral("could not change the cached chat: ") + errorTypeName(std::current_exception()));
    before.reset();
    after.reset();
  }
  auto remote = call();
  Result<void> result = co_await std::move(remote);
  if (result.err() && after) {
    try {
      auto opening = cache_->openStore();
      const auto db = co_await std::move(opening);
      // A stack gone meanwhile has nothing to put back.
      if (!db) co_return result;
      // Read and write in one job: a newer row stored meanwhile stays.
      auto restoring = db->executor().run([chatId, before = *before, after = *after](SqlConnection& c) {
        const std::optional<Chat> current = ChatsDao::chatIn(c, chatId);
        // The whole row must still equal what was written. If markRead took unread from 3 to 0 and
        // the call failed, 3 comes back only while the row is unchanged; if it now says 1, it
        // stays 1.
        if (current && *current == after) ChatsDao::upsertChatIn(c, before);
      });
      co_await std::move(restoring);
    } catch (...) {
      developerLog(kCachedChatRepositoryLog, kCachedChatRepositoryLogLevel,
                   QStringLiteral("could not put the cached chat back: ") + errorTypeName(std::current_exception()));
    }
  }
  co_return result;
}

QCoro::Task<Result<void>> CachedChatRepository::markRead(QString chatId) {
  auto remote = remote_;
  auto task = optimistic(
      chatId, [](const Chat& chat) { return chat.withUnreadCount(0).withMentionCount(0); },
      [remote, chatId] { return remote->markRead(chatId); });
  co_return co_await std::move(task);
}

QCoro::Task<Result<void>> CachedChatRepository::markUnread(QString chatId) {
  auto remote = remote_;
  // Only a chat with no unread messages is raised to 1; one with 4 keeps its 4. The remote is
  // called in both cases.
  auto task = optimistic(
      chatId, [](const Chat& chat) { return chat.unreadCount == 0 ? chat.withUnreadCount(1) : chat; },
      [remote, chatId] { return remote->markUnread(chatId); });
  co_return co_await std::move(task);
}

QCoro::Task<Result<void>> CachedChatRepository::mute(QString chatId, QDateTime until) {
  auto remote = remote_;
  // An end that is now or already past would not mute anything, so the stored row is left alone
  // and only the remote is asked.
  if (until.toUTC() <= cache_->now().toUTC()) {
    auto task = remote->mute(chatId, until);
    co_return co_await std::move(task);
  }
  // The store gets the end in UTC, while the remote receives the caller's value as given.
  const QDateTime end = until.toUTC();
  auto task = optimistic(
      chatId, [end](const Chat& chat) { return chat.withMutedUntil(end); },
      [remote, chatId, until] { return remote->mute(chatId, until); });
  co_return co_await std::move(task);
}

QCoro::Task<Result<void>> CachedChatRepository::unmute(QString chatId) {
  auto remote = remote_;
  auto task = optimistic(
      chatId, [](const Chat& chat) { return chat.withMutedUntil(std::nullopt); },
      [remote, chatId] { return remote->unmute(chatId); });
  co_return co_await std::move(task);
}

QCoro::Task<Result<void>> CachedChatRepository::pin(QString chatId) {
  auto remote = remote_;
  auto task = optimistic(
      chatId, [](const Chat& chat) { return chat.withIsPinned(true); },
      [remote, chatId] { return remote->pin(chatId); });
  co_return co_await std::move(task);
}

QCoro::Task<Result<void>> CachedChatRepository::unpin(QString chatId) {
  auto remote = remote_;
  auto task = optimistic(
      chatId, [](const Chat& chat) { return chat.withIsPinned(false); },
      [remote, chatId] { return remote->unpin(chatId); });
  co_return co_await std::move(task);
}

// Not optimistic, since the chat and its id are known only from the answer. A failed call leaves
// the store untouched.
QCoro::Task<Result<Chat>> CachedChatRepository::getOrCreateDirectChat(QString userId) {
  auto self = shared_from_this();
  auto call = remote_->getOrCreateDirectChat(userId);
  Result<Chat> result = co_await std::move(call);
  if (const auto* ok = result.ok()) {
    const Chat chat = ok->value;
    // Noted before the awaits below, so a list applied in between already sees it. If a list was
    // requested at 100 and this is noted at 110, the new chat survives although that list doesn't
    // contain it.
    noteLocalWrite(chat.id);
    auto opening = cache_->database();
    const auto db = co_await std::move(opening);
    auto writing = db->chatsDao().upsertChat(chat);
    co_await std::move(writing);
  }
  co_return result;
}

}  // namespace talvio
