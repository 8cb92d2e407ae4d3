/*
 * Binds the generic per-chat list DAO to the group members table and passes each call on to it,
 * moving the arguments along, so replacing, reading, watching and deleting follow the rules of
 * that shared DAO.
 */
#include "shared/store/daos/group_members_dao.h"

#include "core/db/tables/cached_group_members.h"

namespace talvio {

GroupMembersDao::GroupMembersDao(TalvioDatabase& db) : lists_(db, cachedGroupMembersTable()) {}

QCoro::Task<> GroupMembersDao::replaceMembers(QString chatId, QList<GroupMember> members, QDateTime now) {
  return lists_.replace(std::move(chatId), std::move(members), std::move(now));
}

QCoro::Task<std::optional<QList<GroupMember>>> GroupMembersDao::members(QString chatId) {
  return lists_.read(std::move(chatId));
}

Stream<std::optional<QList<GroupMember>>> GroupMembersDao::watchMembers(QString chatId) {
  return lists_.watch(std::move(chatId));
}

QCoro::Task<int> GroupMembersDao::deleteForChats(QSet<QString> chatIds) {
  return lists_.deleteForChats(std::move(chatIds));
}

}  // namespace talvio
