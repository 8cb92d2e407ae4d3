#pragma once

#include "core/utils/json/json.h"
#include "features/chats/domain/chat_kind.h"
#include "features/chats/domain/message_preview.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <optional>

namespace talvio {

// 9999-12-31T00:00:00.000Z: a mute until it is turned off.
QDateTime mutedForever();

// A conversation as the app keeps it. Its JSON is the payload of a cached chat
// row; it never goes to the backend.
struct Chat {
  QString id;
  ChatKind kind = DirectChatKind{};
  // Latest activity; the list sorts by it.
  QDateTime updatedAt;
  std::optional<MessagePreview> lastMessage;
  qint64 unreadCount = 0;
  qint64 mentionCount = 0;
  bool isPinned = false;
  std::optional<QDateTime> mutedUntil;

  // Instants are equal only when held the same way (UTC or local).
  bool operator==(const Chat& other) const;

  // Muted, and `now` is strictly earlier than the mute's end.
  bool isMutedAt(const QDateTime& now) const;

  Chat withKind(ChatKind value) const;
  Chat withUpdatedAt(QDateTime value) const;
  Chat withLastMessage(std::optional<MessagePreview> value) const;
  Chat withUnreadCount(qint64 value) const;
  Chat withMentionCount(qint64 value) const;
  Chat withIsPinned(bool value) const;
  Chat withMutedUntil(std::optional<QDateTime> value) const;

  // "Chat(id: c1, kind: ChatKind.group(), unreadCount: 2, …)": no names or content.
  QString toString() const;

  // "id", "kind", "updatedAt", "lastMessage" (when set), "unreadCount",
  // "mentionCount", "isPinned", "mutedUntil" (when set).
  Json toJson() const;
  // Raises JsonFieldError on anything it cannot read; nothing partial.
  static Chat fromJson(const Json& json);

  std::size_t hash() const;
};

// A read of the chat list in list order. A start may deliver the top chats
// first, marked incomplete, while the rest is read: an incomplete list says
// nothing about the chats it lacks.
struct ChatListRead {
  QList<Chat> chats;
  bool complete = true;
  bool operator==(const ChatListRead&) const = default;
};

}  // namespace talvio

template <>
struct std::hash<talvio::Chat> {
  std::size_t operator()(const talvio::Chat& chat) const noexcept { return chat.hash(); }
};
