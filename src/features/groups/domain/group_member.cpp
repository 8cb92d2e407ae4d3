/*
 * Compares group members and carries them to JSON and back, singly or as a list. Reading is
 * strict: a field that cannot be read raises an error, and one bad entry fails the whole list.
 */
#include "features/groups/domain/group_member.h"

#include "core/utils/json/iso_time.h"
#include "core/utils/json/json_errors.h"
#include "core/utils/json/strict_json.h"

#include <nlohmann/json.hpp>

namespace talvio {

bool GroupMember::operator==(const GroupMember& other) const {
  return userId == other.userId && role == other.role && sameInstant(joinedAt, other.joinedAt);
}

QString GroupMember::toString() const {
  return QStringLiteral("GroupMember(userId: %1, role: %2, joinedAt: %3)")
      .arg(userId, role.toString(), formatIsoInstant(joinedAt));
}

Json GroupMember::toJson() const {
  return Json{{"userId", userId.toStdString()},
              {"role", role.name().toStdString()},
              {"joinedAt", formatIsoInstant(joinedAt).toStdString()}};
}

GroupMember GroupMember::fromJson(const Json& json) {
  const StrictJson read(json, "GroupMember");
  GroupMember member;
  member.userId = read.string("userId");
  const auto role = GroupRole::tryParse(read.stringOr("role", {}));
  // This call has to throw, as the next line dereferences the role without another check.
  if (!role) read.fail("role", QStringLiteral("unknown role"));
  member.role = *role;
  member.joinedAt = read.time("joinedAt");
  return member;
}

Json GroupMember::listToJson(const QList<GroupMember>& members) {
  // Starting from an explicit array makes an empty list come out as [] and not as null, which
  // listFromJson would refuse.
  Json list = Json::array();
  for (const auto& member : members) list.push_back(member.toJson());
  return list;
}

QList<GroupMember> GroupMember::listFromJson(const Json& json) {
  if (!json.is_array()) {
    throw JsonFieldError(QStringLiteral("GroupMember"), QStringLiteral("?"), QStringLiteral("expected a list"));
  }
  QList<GroupMember> members;
  for (const auto& item : json) members.append(fromJson(item));
  return members;
}

}  // namespace talvio
