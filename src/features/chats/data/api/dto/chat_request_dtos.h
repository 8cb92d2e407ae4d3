#pragma once

// Bodies of the chat and group requests; written only.

#include "core/utils/json/json.h"
#include "features/chats/data/api/dto/chat_wire_enums.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvio {

struct CreatePrivateChatDto {
  QString userId;
  bool operator==(const CreatePrivateChatDto&) const = default;
  Json toJson() const;
};

struct CreateGroupDto {
  QString title;
  // In the order the people were chosen.
  QStringList memberIds;
  bool operator==(const CreateGroupDto&) const = default;
  Json toJson() const;
};

struct UpdateGroupDto {
  std::optional<QString> title;
  std::optional<bool> onlyAdminsCanAddMembers;
  std::optional<bool> onlyAdminsCanPin;
  bool operator==(const UpdateGroupDto&) const = default;
  Json toJson() const;
};

struct AddMembersDto {
  QStringList userIds;
  bool operator==(const AddMembersDto&) const = default;
  Json toJson() const;
};

struct UpdateMemberRoleDto {
  ChatRoleDto role = ChatRoleDto::member;
  bool operator==(const UpdateMemberRoleDto&) const = default;
  Json toJson() const;
};

// A chat's per-user settings change: exactly one of the keys is set in practice.
struct UpdateChatSettingsDto {
  std::optional<QDateTime> mutedUntil;
  std::optional<bool> muteForever;
  std::optional<bool> pinned;

  static UpdateChatSettingsDto pin(bool pinned);
  // A forever mute carries only muteForever; otherwise only the end, in UTC.
  static UpdateChatSettingsDto mute(bool forever, const QDateTime& until);
  static UpdateChatSettingsDto unmute();

  bool operator==(const UpdateChatSettingsDto& other) const;
  Json toJson() const;
};

}  // namespace talvio
