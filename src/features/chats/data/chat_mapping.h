#pragma once

// From the backend's chat records to the app's chats.

#include "features/chats/data/api/dto/chat_detail_dto.h"
#include "features/chats/domain/chat.h"

#include <optional>

namespace talvio {

GroupRole groupRoleOf(std::optional<ChatRoleDto> role);

// The chat of a detail; none when the detail is of an unknown type or a
// direct chat without members. `cached` gives everything but the kind (and a
// direct chat's kind); `peerId` picks the other person among the members.
std::optional<Chat> chatFromDetail(const ChatDetailDto& detail, const std::optional<Chat>& cached,
                                   const std::optional<QString>& peerId);

}  // namespace talvio
