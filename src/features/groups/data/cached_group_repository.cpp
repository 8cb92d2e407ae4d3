/*
 * Serves member lists out of the local database while a mirror per chat copies the remote's list
 * into it, and passes group commands on to the remote. A watched list travels one way: the mirror
 * takes it from the remote, writes it to the database, and the database's stream carries it to the
 * caller. Commands return the remote's result as it came; leaving a group also deletes that chat's
 * stored members. Mirrors are kept by chat id and ended by dispose.
 */
#include "features/groups/data/cached_group_repository.h"

#include "shared/store/daos/group_members_dao.h"
#include "shared/store/talvio_database.h"
#include "shared/local_cache/local_cache.h"
#include "core/sync/mirrored_cache.h"
#include "core/sync/remote_mirror.h"

#include <QSet>

namespace talvio {

using MemberList = QList<GroupMember>;
using StoredMembers = std::optional<MemberList>;

std::shared_ptr<CachedGroupRepository> CachedGroupRepository::create(std::shared_ptr<GroupRepository> remote,
                                                                     std::shared_ptr<LocalCache> cache,
                                                                     std::shared_ptr<const OnlineSignal> online,
                                                                     MemberFailures failures) {
  // The constructor is private, so std::make_shared cannot reach it. Wrapping the object at once
  // also sets up shared_from_this, which the commands call.
  return std::shared_ptr<CachedGroupRepository>(
      new CachedGroupRepository(std::move(remote), std::move(cache), std::move(online), std::move(failures)));
}

CachedGroupRepository::CachedGroupRepository(std::shared_ptr<GroupRepository> remote, std::shared_ptr<LocalCache> cache,
                                             std::shared_ptr<const OnlineSignal> online, MemberFailures failures)
    : remote_(std::move(remote)),
      cache_(std::move(cache)),
      online_(std::move(online)),
      failures_(std::move(failures)) {}

CachedGroupRepository::~CachedGroupRepository() = default;

std::shared_ptr<RemoteMirrorBase> CachedGroupRepository::mirrorOf(const QString& chatId) {
  // A chat watched twice gets the mirror made the first time, so the same rows do not have two
  // writers.
  if (auto it = mirrors_.constFind(chatId); it != mirrors_.constEnd()) return *it;
  // The callbacks copy these pointers instead of holding the repository: a shared pointer to it
  // would form a cycle through mirrors_, and a bare this could dangle.
  auto cache = cache_;
  auto remote = remote_;
  auto failures = failures_;
  std::function<Stream<AppFailure>()> failureStream;
  if (failures) failureStream = [failures, chatId] { return failures(chatId); };
  auto mirror = RemoteMirror<MemberList>::create(
      [cache, chatId](MemberList members) -> QCoro::Task<> {
        // This lambda is a coroutine, and its captures live in the closure rather than in the
        // coroutine frame, so the closure must stay alive until the write has finished.
        auto opening = cache->database();
        const auto db = co_await std::move(opening);
        auto writing = db->groupMembersDao().replaceMembers(chatId, std::move(members), cache->now());
        co_await std::move(writing);
      },
      QStringLiteral("members"), online_, [remote, chatId] { return remote->watchMembers(chatId); },
      std::move(failureStream));
  mirrors_.insert(chatId, mirror);
  return mirror;
}

// A chat with no stored list yields no value, which is filtered out, so the caller hears nothing
// until a list exists. A stored empty list does pass, as an empty list. The map step dereferences
// without a check and therefore has to stay behind the filter.
Stream<QList<GroupMember>> CachedGroupRepository::watchMembers(QString chatId) {
  auto cache = cache_;
  return mirroredCache<StoredMembers>(
             [cache, chatId]() -> QCoro::Task<Stream<StoredMembers>> {
               auto opening = cache->database();
               const auto db = co_await std::move(opening);
               co_return db->groupMembersDao().watchMembers(chatId);
             },
             mirrorOf(chatId), [](const StoredMembers& members) { return !members.has_value(); }, true)
      .where([](const StoredMembers& members) { return members.has_value(); })
      .map([](const StoredMembers& members) { return *members; });
}

QCoro::Task<Result<Chat>> CachedGroupRepository::createGroup(QStringList memberIds, QString title) {
  // Keeps the repository alive while the call is suspended, even if the caller drops the last
  // other reference. The other commands do the same.
  auto self = shared_from_this();
  auto task = remote_->createGroup(std::move(memberIds), std::move(title));
  auto result = co_await std::move(task);
  co_return result;
}

QCoro::Task<Result<void>> CachedGroupRepository::addMembers(QString chatId, QStringList userIds) {
  auto self = shared_from_this();
  auto task = remote_->addMembers(std::move(chatId), std::move(userIds));
  auto result = co_await std::move(task);
  co_return result;
}

QCoro::Task<Result<void>> CachedGroupRepository::removeMember(QString chatId, QString userId) {
  auto self = shared_from_this();
  auto task = remote_->removeMember(std::move(chatId), std::move(userId));
  auto result = co_await std::move(task);
  co_return result;
}

QCoro::Task<Result<void>> CachedGroupRepository::setRole(QString chatId, QString userId, GroupRole role) {
  auto self = shared_from_this();
  auto task = remote_->setRole(std::move(chatId), std::move(userId), role);
  auto result = co_await std::move(task);
  co_return result;
}

QCoro::Task<Result<void>> CachedGroupRepository::leave(QString chatId) {
  auto self = shared_from_this();
  // The id is copied here, not moved as in the other commands, because it is needed again after
  // the await.
  auto task = remote_->leave(chatId);
  auto result = co_await std::move(task);
  // After a failed leave the stored members stay, since the user is still in the group.
  if (result.ok()) {
    auto opening = cache_->database();
    const auto db = co_await std::move(opening);
    auto deleting = db->groupMembersDao().deleteForChats(QSet<QString>{chatId});
    co_await std::move(deleting);
  }
  co_return result;
}

QCoro::Task<Result<void>> CachedGroupRepository::rename(QString chatId, QString title) {
  auto self = shared_from_this();
  auto task = remote_->rename(std::move(chatId), std::move(title));
  auto result = co_await std::move(task);
  co_return result;
}

QCoro::Task<Result<void>> CachedGroupRepository::setGroupSettings(QString chatId,
                                                                  std::optional<bool> onlyAdminsCanAddMembers,
                                                                  std::optional<bool> onlyAdminsCanPin) {
  auto self = shared_from_this();
  auto task = remote_->setGroupSettings(std::move(chatId), onlyAdminsCanAddMembers, onlyAdminsCanPin);
  auto result = co_await std::move(task);
  co_return result;
}

QCoro::Task<> CachedGroupRepository::dispose() {
  if (disposed_) co_return;
  // Set before the first await, so a second call returns at once even while the first is still
  // ending mirrors.
  disposed_ = true;
  auto self = shared_from_this();
  // The loop runs over a copy, because mirrorOf may insert into mirrors_ while an await is
  // pending.
  const auto mirrors = mirrors_;
  for (const auto& mirror : mirrors) {
    auto ending = mirror->dispose();
    co_await std::move(ending);
  }
}

}  // namespace talvio
