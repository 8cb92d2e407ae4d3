/*
 * Offers a group's members as one list per chat, replaced, read, watched and deleted through a
 * shared list DAO.
 */
#pragma once

#include "shared/store/daos/chat_list_dao.h"
#include "features/groups/domain/group_member.h"

namespace talvio {

// The member list of each group (table cached_group_members).
class GroupMembersDao {
 public:
  explicit GroupMembersDao(TalvioDatabase& db);

  QCoro::Task<> replaceMembers(QString chatId, QList<GroupMember> members, QDateTime now);
  QCoro::Task<std::optional<QList<GroupMember>>> members(QString chatId);
  Stream<std::optional<QList<GroupMember>>> watchMembers(QString chatId);
  QCoro::Task<int> deleteForChats(QSet<QString> chatIds);

 private:
  // Every method forwards to this object, which is the class's only state.
  ChatListDao<GroupMember> lists_;
};

}  // namespace talvio
