/*
 * Works out what a group screen may offer: the actions on a member, the successor when a leader
 * leaves, and whether people may be added. The functions keep no state and decide from the roles
 * and members passed in.
 */
#include "features/groups/domain/group_rules.h"

#include <algorithm>

namespace talvio {

QString toString(MemberAction action) {
  switch (action) {
    case MemberAction::makeAdmin:
      return QStringLiteral("MemberAction.makeAdmin");
    case MemberAction::removeAdmin:
      return QStringLiteral("MemberAction.removeAdmin");
    case MemberAction::remove:
      return QStringLiteral("MemberAction.remove");
  }
  return {};
}

QList<MemberAction> memberActionsFor(const std::optional<QString>& myId, const QList<GroupMember>& members,
                                     std::optional<GroupRole> myRole, const GroupMember& target) {
  // While the own id or role is still unknown, nothing is offered.
  if (!myId || !myRole || !myRole->isAdministrator()) return {};
  if (target.userId == *myId) return {};
  if (target.role == GroupRole::owner) return {};
  if (target.role == GroupRole::admin) {
    // True when the list shows no administrator besides the target. With an owner O and an admin A
    // as target, O makes it false and A can be demoted or removed; with A alone among plain
    // members nothing is offered.
    const bool sole = std::all_of(members.begin(), members.end(), [&](const GroupMember& m) {
      return !m.role.isAdministrator() || m.userId == target.userId;
    });
    if (sole) return {};
  }
  QList<MemberAction> actions;
  if (target.role == GroupRole::member) actions.append(MemberAction::makeAdmin);
  if (target.role == GroupRole::admin) actions.append(MemberAction::removeAdmin);
  actions.append(MemberAction::remove);
  return actions;
}

std::optional<Succession> successionOnLeave(const QList<GroupMember>& members, const QString& leaverId) {
  const auto leaver =
      std::find_if(members.begin(), members.end(), [&](const GroupMember& m) { return m.userId == leaverId; });
  if (leaver == members.end() || !leaver->role.isAdministrator()) return std::nullopt;
  QList<GroupMember> others;
  for (const GroupMember& m : members) {
    if (m.userId != leaver->userId) others.append(m);
  }
  // Equal joining times keep their list order.
  std::stable_sort(others.begin(), others.end(), [](const GroupMember& a, const GroupMember& b) {
    // Compares instants, so UTC and local times mix. A member whose join time was missing carries
    // the epoch and sorts first.
    return a.joinedAt.toMSecsSinceEpoch() < b.joinedAt.toMSecsSinceEpoch();
  });
  if (others.isEmpty()) return std::nullopt;
  if (std::any_of(others.begin(), others.end(), [](const GroupMember& m) { return m.role == GroupRole::owner; })) {
    return std::nullopt;
  }
  const auto admin =
      std::find_if(others.begin(), others.end(), [](const GroupMember& m) { return m.role == GroupRole::admin; });
  if (leaver->role == GroupRole::owner) {
    // An admin goes before an older plain member: with member M from March and admin A from May, A
    // becomes owner; without A, M does.
    const GroupMember& heir = admin != others.end() ? *admin : others.first();
    return Succession{GroupRole::owner, heir.userId};
  }
  // A leaving admin is replaced only when neither an owner nor another admin remains.
  if (admin != others.end()) return std::nullopt;
  return Succession{GroupRole::admin, others.first().userId};
}

bool canAddMembers(std::optional<GroupRole> role, bool onlyAdmins) {
  // An unknown role counts as a plain member's.
  if (role && role->isAdministrator()) return true;
  return !onlyAdmins;
}

}  // namespace talvio
