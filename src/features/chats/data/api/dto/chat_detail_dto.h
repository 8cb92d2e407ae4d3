#pragma once

#include "core/utils/json/json.h"
#include "core/utils/json/lenient_json.h"
#include "features/chats/data/api/dto/chat_wire_enums.h"
#include "features/messages/data/api/dto/media_response_dto.h"
#include "features/messages/data/api/dto/reaction_list_dto.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <optional>

namespace talvio {

// One member in a chat detail or a members page.
struct ChatMemberDto {
  static constexpr const char* kTypeName = "ChatMemberDto";
  QString id;
  QString name;
  std::optional<QString> username;
  std::optional<QString> jobTitle;
  std::optional<QString> avatar;
  // Member when missing.
  ChatRoleDto role = ChatRoleDto::member;
  std::optional<QDateTime> joinedAt;
  bool isOnline = false;
  std::optional<QDateTime> lastSeenAt;
  bool banned = false;

  bool operator==(const ChatMemberDto&) const = default;
  QString toString() const { return QStringLiteral("ChatMemberDto(%1)").arg(id); }
  static ChatMemberDto fromJson(const Json& json);
  Json toJson() const;
};

using ChatMemberDtoListConverter = LenientListConverter<ChatMemberDto>;

// One chat in full: the detail answers and the "chat" of the realtime events
// "chat.added" and "chat.updated". Raises JsonFieldError naming the key.
struct ChatDetailDto {
  static constexpr const char* kTypeName = "ChatDetailDto";
  QString id;
  ChatTypeDto type = ChatTypeDto::unknown;
  std::optional<QString> title;
  std::optional<QString> description;
  std::optional<MediaResponseDto> photo;
  std::optional<QDateTime> createdAt;
  std::optional<ChatRoleDto> myRole;
  qint64 membersCount = 0;
  bool onlyAdminsCanAddMembers = true;
  bool onlyAdminsCanPin = false;
  qint64 pinnedCount = 0;
  std::optional<QDateTime> pinsUpdatedAt;
  QList<ChatMemberDto> members;

  bool operator==(const ChatDetailDto&) const = default;
  QString toString() const { return QStringLiteral("ChatDetailDto(%1)").arg(id); }
  std::size_t hash() const;
  static ChatDetailDto fromJson(const Json& json);
  Json toJson() const;
};

// One page of a group's members.
struct ChatMemberListResponseDto {
  static constexpr const char* kTypeName = "ChatMemberListResponseDto";
  QList<ChatMemberDto> data;
  std::optional<PaginationMetaDto> meta;

  bool operator==(const ChatMemberListResponseDto&) const = default;
  static ChatMemberListResponseDto fromJson(const Json& json);
  Json toJson() const;
};

// A chat's per-user settings, as the realtime event "chat.settings" carries them.
struct ChatSettingsDto {
  static constexpr const char* kTypeName = "ChatSettingsDto";
  bool muted = false;
  std::optional<QDateTime> mutedUntil;
  bool pinned = false;
  bool archived = false;

  bool operator==(const ChatSettingsDto&) const = default;
  QString toString() const { return QStringLiteral("ChatSettingsDto()"); }
  std::size_t hash() const;
  static ChatSettingsDto fromJson(const Json& json);
  Json toJson() const;
};

}  // namespace talvio
