#pragma once

#include "features/chats/data/api/dto/chat_detail_dto.h"
#include "features/groups/domain/group_member.h"

#include <QList>

namespace talvio {

// The members of a group's chat detail, in order; a missing join time is the epoch.
QList<GroupMember> groupMembersFromDto(const QList<ChatMemberDto>& members);

}  // namespace talvio
