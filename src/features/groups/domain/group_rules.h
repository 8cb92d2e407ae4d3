#pragma once

// What the signed-in person may be offered in a group. The backend decides the
// rights; these rules only decide what the screens offer.

#include "core/domain/group_role.h"
#include "features/groups/domain/group_member.h"

#include <QList>
#include <QString>

#include <optional>

namespace talvio {

enum class MemberAction { makeAdmin, removeAdmin, remove };

// "MemberAction.makeAdmin"
QString toString(MemberAction action);

// Who takes over a role when a leader leaves.
struct Succession {
  GroupRole role = GroupRole::owner;
  QString userId;
  bool operator==(const Succession&) const = default;
};

// The role changes and removal `myId` may offer on `target`, in enumeration order.
QList<MemberAction> memberActionsFor(const std::optional<QString>& myId, const QList<GroupMember>& members,
                                     std::optional<GroupRole> myRole, const GroupMember& target);

// Who becomes owner (or admin) when `leaverId` leaves; none when nobody's role changes.
std::optional<Succession> successionOnLeave(const QList<GroupMember>& members, const QString& leaverId);

// Owners and admins always; anyone while the only-admins switch is off.
bool canAddMembers(std::optional<GroupRole> role, bool onlyAdmins);

}  // namespace talvio
