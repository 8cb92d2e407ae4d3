/*
 * Builds a chat from a backend detail: first its kind, group or direct, then the rest from the
 * cached chat or, without one, from the detail and defaults. It keeps no state and touches neither
 * store nor network.
 */
#include "features/chats/data/chat_mapping.h"

namespace talvio {

GroupRole groupRoleOf(std::optional<ChatRoleDto> role) {
  // A missing role is treated as unknown, which ends as member, so elevated rights come just from
  // an explicit owner or admin.
  switch (role.value_or(ChatRoleDto::unknown)) {
    case ChatRoleDto::owner:
      return GroupRole::owner;
    case ChatRoleDto::admin:
      return GroupRole::admin;
    case ChatRoleDto::member:
    case ChatRoleDto::unknown:
      break;
  }
  return GroupRole::member;
}

std::optional<Chat> chatFromDetail(const ChatDetailDto& detail, const std::optional<Chat>& cached,
                                   const std::optional<QString>& peerId) {
  std::optional<ChatKind> kind;
  switch (detail.type) {
    case ChatTypeDto::unknown:
      return std::nullopt;
    case ChatTypeDto::group: {
      GroupChatKind group;
      group.title = detail.title.value_or(QString());
      group.memberCount = detail.membersCount;
      group.myRole = groupRoleOf(detail.myRole);
      group.photoUrl = detail.photo ? detail.photo->url : std::nullopt;
      group.onlyAdminsCanAddMembers = detail.onlyAdminsCanAddMembers;
      group.onlyAdminsCanPin = detail.onlyAdminsCanPin;
      kind = ChatKind(group);
      break;
    }
    case ChatTypeDto::privateChat: {
      if (cached && cached->kind.is<DirectChatKind>()) {
        kind = cached->kind;
        break;
      }
      const ChatMemberDto* peer = nullptr;
      for (const ChatMemberDto& member : detail.members) {
        if (peerId && member.id == *peerId) {
          peer = &member;
          break;
        }
      }
      // Reached with no match too: for members A and B and a peerId of C, A becomes the peer.
      if (!peer && !detail.members.isEmpty()) peer = &detail.members.first();
      if (!peer) return std::nullopt;
      kind = ChatKind(DirectChatKind{peer->id, peer->name, peer->avatar});
      break;
    }
  }
  // The cached id, time and counters survive; just the kind is new.
  if (cached) return cached->withKind(*kind);
  Chat chat;
  chat.id = detail.id;
  chat.kind = *kind;
  chat.updatedAt = detail.createdAt.value_or(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
  return chat;
}

}  // namespace talvio
