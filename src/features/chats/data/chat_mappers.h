#pragma once

// Pure mappings from the backend's chat records to the app's values. Whatever
// does not fit the app's model is dropped here and every missing value gets
// its default here.

#include "core/domain/group_role.h"
#include "features/chats/data/api/dto/chat_detail_dto.h"
#include "features/chats/data/api/dto/chat_list_dto.h"
#include "features/chats/data/api/dto/chat_request_dtos.h"
#include "features/chats/domain/chat.h"
#include "features/people/domain/person.h"

#include <QDateTime>
#include <QList>

#include <optional>

namespace talvio {

// 1970-01-01T00:00:00Z: every missing time.
QDateTime chatEpoch();

// OWNER, ADMIN, MEMBER as themselves; unknown or missing as member.
GroupRole groupRoleFromDto(const std::optional<ChatRoleDto>& role);

// None for an unknown type and for a private item without a peer.
std::optional<Chat> chatFromListItem(const ChatListItemDto& item, const std::optional<Chat>& previous);
// None for an unknown type and for a private detail without any member.
std::optional<Chat> chatFromDetail(const ChatDetailDto& detail, const std::optional<Chat>& cached = std::nullopt,
                                   const std::optional<QString>& peerId = std::nullopt);
MessagePreview previewFromDto(const ChatListLastMessageDto& last);
// The mute end in UTC: mutedForever from the year 9999 on; none unless muted with an end.
std::optional<QDateTime> mutedUntilFromDto(bool muted, const std::optional<QDateTime>& mutedUntil);
// The mute body for an end: muteForever from the year 9999 on, else the end in UTC.
UpdateChatSettingsDto muteSettingsFor(const QDateTime& until);
// Members with an id and a non-blank name, in order.
QList<Person> peopleFromMembers(const QList<ChatMemberDto>& members);

}  // namespace talvio
