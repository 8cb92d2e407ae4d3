/*
 * Declares a group repository that wraps another one and puts a local store in front of its member
 * lists. Objects come from create, because the methods rely on shared ownership of the repository
 * while they are suspended.
 */
#pragma once

#include "core/domain/app_failure.h"
#include "features/groups/domain/group_repository.h"

#include <QHash>

#include <functional>
#include <memory>

namespace talvio {

// Declarations are enough for these types, as the class holds them only through shared_ptr; the
// .cpp includes what it needs to use them.
class LocalCache;
class OnlineSignal;
class RemoteMirrorBase;

// The group repository the app uses: member lists come from the local store,
// mirrored from the remote while watched and online; commands go to the remote.
class CachedGroupRepository final : public GroupRepository, public std::enable_shared_from_this<CachedGroupRepository> {
 public:
  using MemberFailures = std::function<Stream<AppFailure>(QString)>;

  // An empty `failures` is allowed; the mirrors are then given no failure stream.
  static std::shared_ptr<CachedGroupRepository> create(std::shared_ptr<GroupRepository> remote,
                                                       std::shared_ptr<LocalCache> cache,
                                                       std::shared_ptr<const OnlineSignal> online,
                                                       MemberFailures failures);
  ~CachedGroupRepository() override;

  Stream<QList<GroupMember>> watchMembers(QString chatId) override;
  QCoro::Task<Result<Chat>> createGroup(QStringList memberIds, QString title) override;
  QCoro::Task<Result<void>> addMembers(QString chatId, QStringList userIds) override;
  QCoro::Task<Result<void>> removeMember(QString chatId, QString userId) override;
  QCoro::Task<Result<void>> setRole(QString chatId, QString userId, GroupRole role) override;
  QCoro::Task<Result<void>> leave(QString chatId) override;
  QCoro::Task<Result<void>> rename(QString chatId, QString title) override;
  QCoro::Task<Result<void>> setGroupSettings(QString chatId, std::optional<bool> onlyAdminsCanAddMembers,
                                             std::optional<bool> onlyAdminsCanPin) override;
  QCoro::Task<> dispose() override;

 private:
  CachedGroupRepository(std::shared_ptr<GroupRepository> remote, std::shared_ptr<LocalCache> cache,
                        std::shared_ptr<const OnlineSignal> online, MemberFailures failures);
  // Finds the chat's mirror or makes and stores one.
  std::shared_ptr<RemoteMirrorBase> mirrorOf(const QString& chatId);

  std::shared_ptr<GroupRepository> remote_;
  std::shared_ptr<LocalCache> cache_;
  std::shared_ptr<const OnlineSignal> online_;
  MemberFailures failures_;
  // By chat id. Entries are added on the first watch and stay until the repository is destroyed,
  // also after leave.
  QHash<QString, std::shared_ptr<RemoteMirrorBase>> mirrors_;
  // Makes a repeated dispose do nothing.
  bool disposed_ = false;
};

}  // namespace talvio
