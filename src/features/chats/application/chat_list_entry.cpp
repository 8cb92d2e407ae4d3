#include "features/chats/application/chat_list_entry.h"

#include "core/utils/hash_combine.h"
#include "core/utils/json/iso_time.h"

namespace talvio {

QString chatTitleOf(const Chat& chat) {
  if (const auto* direct = chat.kind.as<DirectChatKind>()) return direct->peerName;
  return chat.kind.as<GroupChatKind>()->title;
}

ChatListEntry ChatListEntry::fromChat(const Chat& chat, const QSet<QString>& blockedIds,
                                      const std::optional<QString>& myId, const QDateTime& now,
                                      const QHash<QString, Presence>& presence) {
  ChatListEntry entry;
  entry.id = chat.id;
  entry.title = chatTitleOf(chat);
  entry.isGroup = chat.kind.is<GroupChatKind>();
  if (const auto* direct = chat.kind.as<DirectChatKind>()) {
    const auto it = presence.constFind(direct->peerId);
    entry.peerOnline = !blockedIds.contains(direct->peerId) && it != presence.constEnd() && it->isOnline;
  }
  if (chat.lastMessage) {
    entry.lastAt = chat.lastMessage->sentAt;
    entry.lastContent = chat.lastMessage->content;
    entry.lastSender = chat.lastMessage->sender;
    entry.sentByMe = myId && chat.lastMessage->sender.id == *myId;
    if (entry.sentByMe) entry.myStatus = chat.lastMessage->status;
  }
  entry.unreadCount = chat.unreadCount;
  entry.isPinned = chat.isPinned;
  entry.isMuted = chat.isMutedAt(now);
  return entry;
}

bool ChatListEntry::operator==(const ChatListEntry& other) const {
  const bool sameTime =
      lastAt.has_value() == other.lastAt.has_value() && (!lastAt || sameInstant(*lastAt, *other.lastAt));
  return id == other.id && title == other.title && isGroup == other.isGroup && peerOnline == other.peerOnline &&
         sameTime && lastContent == other.lastContent && lastSender == other.lastSender && sentByMe == other.sentByMe &&
         myStatus == other.myStatus && unreadCount == other.unreadCount && isPinned == other.isPinned &&
         isMuted == other.isMuted;
}

std::size_t ChatListEntry::hash() const {
  std::size_t seed = qHash(id);
  seed = hashCombine(seed, qHash(title));
  seed = hashCombine(seed, static_cast<std::size_t>(unreadCount));
  seed = hashCombine(seed, (isGroup ? 1u : 0u) | (peerOnline ? 2u : 0u) | (sentByMe ? 4u : 0u) | (isPinned ? 8u : 0u) |
                               (isMuted ? 16u : 0u));
  if (lastAt) seed = hashCombine(seed, static_cast<std::size_t>(lastAt->toMSecsSinceEpoch()));
  return seed;
}

}  // namespace talvio
