#pragma once

#include "core/domain/group_role.h"
#include "core/utils/json/json.h"
#include "features/people/domain/person_ref.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>
#include <variant>

namespace talvio {

// `byAdministrator`: an administrator rather than a named member acted.
struct GroupCreatedEvent {
  PersonRef by;
  QString title;
  bool byAdministrator = false;
  bool operator==(const GroupCreatedEvent&) const = default;
};
struct MembersAddedEvent {
  PersonRef by;
  QList<PersonRef> members;
  bool byAdministrator = false;
  bool operator==(const MembersAddedEvent&) const = default;
};
struct MemberRemovedEvent {
  PersonRef by;
  PersonRef member;
  bool byAdministrator = false;
  bool operator==(const MemberRemovedEvent&) const = default;
};
struct MemberLeftEvent {
  PersonRef member;
  bool operator==(const MemberLeftEvent&) const = default;
};
struct GroupRenamedEvent {
  PersonRef by;
  QString title;
  bool byAdministrator = false;
  bool operator==(const GroupRenamedEvent&) const = default;
};
struct GroupPhotoChangedEvent {
  PersonRef by;
  bool operator==(const GroupPhotoChangedEvent&) const = default;
};
// `automatic`: the role changed without anyone acting (a new owner after the owner left).
struct RoleChangedEvent {
  PersonRef by;
  PersonRef member;
  GroupRole role = GroupRole::member;
  bool byAdministrator = false;
  bool automatic = false;
  bool operator==(const RoleChangedEvent&) const = default;
};
struct MessagePinnedEvent {
  PersonRef by;
  std::optional<QString> messageId;
  bool operator==(const MessagePinnedEvent&) const = default;
};
// An event the app does not model, in the backend's own words.
struct OtherSystemEvent {
  std::optional<QString> text;
  bool operator==(const OtherSystemEvent&) const = default;
};

// The group event that a system line reports.
class SystemEvent {
 public:
  using Variant =
      std::variant<GroupCreatedEvent, MembersAddedEvent, MemberRemovedEvent, MemberLeftEvent, GroupRenamedEvent,
                   GroupPhotoChangedEvent, RoleChangedEvent, MessagePinnedEvent, OtherSystemEvent>;

  template <class V, class = std::enable_if_t<std::is_constructible_v<Variant, V>>>
  SystemEvent(V event) : variant_(std::move(event)) {}

  const Variant& variant() const { return variant_; }
  template <class V>
  const V* as() const {
    return std::get_if<V>(&variant_);
  }
  template <class V>
  bool is() const {
    return std::holds_alternative<V>(variant_);
  }

  // "group_created", "members_added", … : the JSON tag.
  QString tag() const;
  // "SystemEvent.roleChanged()": the variant only, so names stay out of logs.
  QString toString() const;

  // The variant's keys, then "type" with the tag; "byAdministrator" and
  // "automatic" always written.
  Json toJson() const;
  // Raises JsonFieldError; an unknown or absent tag names the key "type" with
  // the message: Invalid union type "<tag>"!
  static SystemEvent fromJson(const Json& json);

  std::size_t hash() const;
  bool operator==(const SystemEvent&) const = default;

 private:
  Variant variant_;
};

// The failure of a union reader that meets a tag it does not know.
[[noreturn]] void throwInvalidUnionType(const char* unionName, const Json& json);

}  // namespace talvio
