/*
 * Turns the member entries of a chat detail into domain members one for one, with join times in
 * UTC and chatEpoch() where none was given.
 */
#include "features/groups/data/group_member_mapping.h"

#include "features/chats/data/chat_mappers.h"

namespace talvio {

QList<GroupMember> groupMembersFromDto(const QList<ChatMemberDto>& members) {
  QList<GroupMember> result;
  result.reserve(members.size());
  for (const auto& member : members) {
    GroupMember m;
    m.userId = member.id;
    m.role = groupRoleFromDto(member.role);
    m.joinedAt = member.joinedAt ? member.joinedAt->toUTC() : chatEpoch();
    result.append(m);
  }
  return result;
}

}  // namespace talvio
