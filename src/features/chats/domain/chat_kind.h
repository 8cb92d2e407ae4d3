#pragma once

#include "core/domain/group_role.h"
#include "core/utils/json/json.h"

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <optional>
#include <variant>

namespace talvio {

// A one-to-one chat.
struct DirectChatKind {
  QString peerId;
  QString peerName;
  std::optional<QString> peerAvatarUrl;
  bool operator==(const DirectChatKind&) const = default;
};

struct GroupChatKind {
  QString title;
  // 0 while unknown.
  qint64 memberCount = 0;
  GroupRole myRole = GroupRole::member;
  std::optional<QString> photoUrl;
  bool onlyAdminsCanAddMembers = true;
  bool onlyAdminsCanPin = false;
  bool operator==(const GroupChatKind&) const = default;
};

// Direct or group, with the data of that kind.
class ChatKind {
 public:
  using Variant = std::variant<DirectChatKind, GroupChatKind>;

  template <class V, class = std::enable_if_t<std::is_constructible_v<Variant, V>>>
  ChatKind(V kind) : variant_(std::move(kind)) {}

  const Variant& variant() const { return variant_; }
  template <class V>
  const V* as() const {
    return std::get_if<V>(&variant_);
  }
  template <class V>
  bool is() const {
    return std::holds_alternative<V>(variant_);
  }

  // "ChatKind.direct()" or "ChatKind.group()": no names.
  QString toString() const;
  // The variant's keys, then "type": "direct" or "group".
  Json toJson() const;
  // Raises JsonFieldError; an unknown or absent "type" names the key "type".
  static ChatKind fromJson(const Json& json);

  bool operator==(const ChatKind&) const = default;

 private:
  Variant variant_;
};

}  // namespace talvio
