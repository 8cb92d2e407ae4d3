#pragma once

#include "core/domain/group_role.h"
#include "core/utils/json/json.h"
#include "features/people/domain/person.h"
#include "features/people/domain/presence.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace talvio {

// Who is in a group, with which role, since when.
struct GroupMember {
  QString userId;
  GroupRole role = GroupRole::member;
  // 1970-01-01T00:00:00Z when the backend does not say.
  QDateTime joinedAt;

  // Instants are equal only when held the same way (UTC or local).
  bool operator==(const GroupMember& other) const;
  QString toString() const;

  // {"userId", "role", "joinedAt"}.
  Json toJson() const;
  // Raises JsonFieldError; nothing partial.
  static GroupMember fromJson(const Json& json);

  // A group's member list as one JSON array: the payload of a cached members row.
  static Json listToJson(const QList<GroupMember>& members);
  static QList<GroupMember> listFromJson(const Json& json);
};

// A member with what is known of the person and their presence, for screens.
struct GroupMemberView {
  GroupMember member;
  std::optional<Person> person;
  std::optional<Presence> presence;
  // The member is the signed-in user.
  bool isMe = false;

  bool operator==(const GroupMemberView&) const = default;
};

}  // namespace talvio
