#pragma once

#include "core/domain/group_role.h"
#include "core/domain/result.h"
#include "core/utils/reactive/stream.h"
#include "features/chats/domain/chat.h"
#include "features/groups/domain/group_member.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvio {

// Group membership and administration: the members of a group and the commands
// that change a group. Ids are kept in the order the user chose them.
class GroupRepository {
 public:
  virtual ~GroupRepository() = default;

  virtual Stream<QList<GroupMember>> watchMembers(QString chatId) = 0;
  virtual QCoro::Task<Result<Chat>> createGroup(QStringList memberIds, QString title) = 0;
  virtual QCoro::Task<Result<void>> addMembers(QString chatId, QStringList userIds) = 0;
  virtual QCoro::Task<Result<void>> removeMember(QString chatId, QString userId) = 0;
  virtual QCoro::Task<Result<void>> setRole(QString chatId, QString userId, GroupRole role) = 0;
  virtual QCoro::Task<Result<void>> leave(QString chatId) = 0;
  virtual QCoro::Task<Result<void>> rename(QString chatId, QString title) = 0;
  virtual QCoro::Task<Result<void>> setGroupSettings(QString chatId, std::optional<bool> onlyAdminsCanAddMembers,
                                                     std::optional<bool> onlyAdminsCanPin) = 0;
  virtual QCoro::Task<> dispose() { co_return; }
};

}  // namespace talvio
