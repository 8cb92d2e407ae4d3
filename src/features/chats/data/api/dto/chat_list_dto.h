/*
 * Declares the value types for one page of the chat list, nested the way they arrive: a page holds
 * items, and an item may hold a photo, a peer and a last message. Fields wrapped in optional tell
 * "not given" apart from a real value, while plain fields carry the default that applies when
 * their key is missing. The aliases at the end name the lenient converters that the toJson methods
 * use for nested records and lists.
 */
#pragma once

#include "core/utils/json/json.h"
#include "core/utils/json/lenient_json.h"
#include "features/chats/data/api/dto/chat_wire_enums.h"
#include "features/messages/data/api/dto/message_wire_enums.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace talvio {

// Records read from the chat list answer. Each reads strictly per key (a
// missing required string or a value of the wrong type raises JsonFieldError)
// with lenient instants, nested objects and lists.

struct ChatListPhotoDto {
  // Given to StrictJson by fromJson as the name of the record being read.
  static constexpr const char* kTypeName = "ChatListPhotoDto";
  std::optional<QString> mediaId;
  std::optional<QString> url;
  // Kept as it was read; nothing in this type compares it with the current time.
  std::optional<QDateTime> expiresAt;

  bool operator==(const ChatListPhotoDto&) const = default;
  static ChatListPhotoDto fromJson(const Json& json);
  Json toJson() const;
};

struct ChatListPeerDto {
  static constexpr const char* kTypeName = "ChatListPeerDto";
  QString id;
  QString name;
  std::optional<QString> username;
  std::optional<QString> avatar;
  bool isOnline = false;
  std::optional<QDateTime> lastSeenAt;

  bool operator==(const ChatListPeerDto&) const = default;
  static ChatListPeerDto fromJson(const Json& json);
  Json toJson() const;
};

struct ChatListLastMessageDto {
  static constexpr const char* kTypeName = "ChatListLastMessageDto";
  QString id;
  std::optional<qint64> seq;
  // unknown also covers a message whose type key is missing.
  MessageTypeDto type = MessageTypeDto::unknown;
  std::optional<QString> text;
  std::optional<QString> senderId;
  std::optional<QString> senderName;
  std::optional<QDateTime> createdAt;
  bool deleted = false;
  // Unset when the key isn't found, which toJson keeps by leaving the key out.
  std::optional<MessageStatusDto> status;

  bool operator==(const ChatListLastMessageDto&) const = default;
  static ChatListLastMessageDto fromJson(const Json& json);
  Json toJson() const;
};

struct ChatListItemDto {
  static constexpr const char* kTypeName = "ChatListItemDto";
  QString id;
  ChatTypeDto type = ChatTypeDto::unknown;
  std::optional<QString> title;
  std::optional<ChatListPhotoDto> photo;
  std::optional<ChatListPeerDto> peer;
  std::optional<ChatListLastMessageDto> lastMessage;
  qint64 unreadCount = 0;
  qint64 unreadMentionCount = 0;
  // Has no default role, unlike ChatMemberDto::role, so code that uses it must handle the unset
  // case.
  std::optional<ChatRoleDto> role;
  std::optional<QDateTime> pinsUpdatedAt;
  bool muted = false;
  std::optional<QDateTime> mutedUntil;
  bool pinned = false;
  bool archived = false;

  // Compares the nested records too: two items that differ only in the peer's isOnline are not
  // equal. A new field joins the comparison without further work, but fromJson and toJson must be
  // extended by hand.
  bool operator==(const ChatListItemDto&) const = default;
  QString toString() const { return QStringLiteral("ChatListItemDto(%1)").arg(id); }
  static ChatListItemDto fromJson(const Json& json);
  Json toJson() const;
};

// One page of the chat list.
struct ChatListResponseDto {
  static constexpr const char* kTypeName = "ChatListResponseDto";
  QList<ChatListItemDto> data;
  // Unset when the answer carries no cursor.
  std::optional<QString> nextCursor;

  bool operator==(const ChatListResponseDto&) const = default;
  static ChatListResponseDto fromJson(const Json& json);
  Json toJson() const;
};

using ChatListPhotoDtoConverter = LenientObjectConverter<ChatListPhotoDto>;
using ChatListPeerDtoConverter = LenientObjectConverter<ChatListPeerDto>;
using ChatListLastMessageDtoConverter = LenientObjectConverter<ChatListLastMessageDto>;
using ChatListItemDtoListConverter = LenientListConverter<ChatListItemDto>;

}  // namespace talvio
