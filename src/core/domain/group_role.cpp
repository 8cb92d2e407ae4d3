/*
 * Converts group roles to and from their words; parsing compares against name(), so both
 * directions use one list of words.
 */
#include "core/domain/group_role.h"

namespace talvio {

std::optional<GroupRole> GroupRole::tryParse(const QString& name) {
  for (Value value : values()) {
    if (GroupRole(value).name() == name) return GroupRole(value);
  }
  return std::nullopt;
}

QString GroupRole::name() const {
  switch (value_) {
    case owner:
      return QStringLiteral("owner");
    case admin:
      return QStringLiteral("admin");
    case member:
      return QStringLiteral("member");
  }
  // Reached only when value_ holds none of the three enumerators.
  return {};
}

QString GroupRole::toString() const { return QStringLiteral("GroupRole.") + name(); }

}  // namespace talvio
