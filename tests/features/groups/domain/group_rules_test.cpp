/*
 * Checks the rules for a group's roles: what a person may do to a member, who takes over when
 * somebody leaves, and who may add members. Each rule is called directly with hand-built members
 * and its return value compared, so no server, container or event loop takes part. The larger
 * tables run case by case and print the case's roles or name on failure.
 */
#include "features/groups/domain/group_rules.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// The base lies far from the epoch, so an offset of 0 is still a real joining time and cannot be
// confused with the epoch value that stands for an unknown one in the succession table.
QDateTime at(int seconds) { return QDateTime::fromSecsSinceEpoch(1'700'000'000LL + seconds, Qt::UTC); }

GroupMember m(const QString& id, GroupRole role, int joined = 0) { return GroupMember{id, role, at(joined)}; }

const QString kMe = QStringLiteral("me");

TEST(GroupRulesTest, MemberActionsFollowTheRoleTable) {
  // An owner and two admins are listed, so the rule about a sole admin stays out of this table.
  const QList<GroupMember> members{m(kMe, GroupRole::admin), m("owner", GroupRole::owner), m("admin", GroupRole::admin),
                                   m("plain", GroupRole::member)};
  using A = MemberAction;
  struct Case {
    // Passed on its own and not read from the list, where kMe stays an admin in every case; an
    // empty role expects no actions.
    std::optional<GroupRole> myRole;
    QString target;
    QList<MemberAction> expected;
  };
  const QList<Case> cases{
      {GroupRole::owner, "plain", {A::makeAdmin, A::remove}},
      {GroupRole::owner, "admin", {A::removeAdmin, A::remove}},
      {GroupRole::owner, "owner", {}},
      {GroupRole::owner, kMe, {}},
      {GroupRole::admin, "plain", {A::makeAdmin, A::remove}},
      {GroupRole::admin, "admin", {A::removeAdmin, A::remove}},
      {GroupRole::admin, "owner", {}},
      {GroupRole::admin, kMe, {}},
      {GroupRole::member, "plain", {}},
      {GroupRole::member, "admin", {}},
      {GroupRole::member, "owner", {}},
      {std::nullopt, "plain", {}},
  };
  for (const Case& c : cases) {
    // The iterator is dereferenced without comparing it to end(), so a case may only name a target
    // that is in members.
    const GroupMember target =
        *std::find_if(members.begin(), members.end(), [&](const GroupMember& x) { return x.userId == c.target; });
    EXPECT_EQ(memberActionsFor(kMe, members, c.myRole, target), c.expected)
        << (c.myRole ? c.myRole->toString().toStdString() : "none") << " on " << c.target.toStdString();
  }
  // members[3] is "plain", whom an owner may promote or remove in the table above; here the
  // missing own id alone empties the result.
  EXPECT_TRUE(memberActionsFor(std::nullopt, members, GroupRole::owner, members[3]).isEmpty());
}

TEST(GroupRulesTest, ASoleAdminIsNotOffered) {
  // Nobody listed as leader: an admin target counts as the only one.
  EXPECT_EQ(memberActionsFor(kMe, {}, GroupRole::owner, m("x", GroupRole::member)),
            (QList<MemberAction>{MemberAction::makeAdmin, MemberAction::remove}));
  EXPECT_TRUE(memberActionsFor(kMe, {}, GroupRole::owner, m("x", GroupRole::admin)).isEmpty());
  EXPECT_TRUE(memberActionsFor(kMe, {m("x", GroupRole::admin), m("y", GroupRole::member)}, GroupRole::admin,
                               m("x", GroupRole::admin))
                  .isEmpty());
}

TEST(GroupRulesTest, SuccessionOnLeave) {
  using S = std::optional<Succession>;
  struct Case {
    const char* name;
    QList<GroupMember> members;
    S expected;
  };
  // An admin goes before plain members whatever the joining time ("admin" at 5 beats "early" at
  // 1); among plain members the earliest wins, 2 before 9. The successor takes over the leaver's
  // own role.
  const QList<Case> cases{
      {"owner alone", {m(kMe, GroupRole::owner)}, std::nullopt},
      {"admin beats an earlier member",
       {m(kMe, GroupRole::owner), m("early", GroupRole::member, 1), m("admin", GroupRole::admin, 5)},
       Succession{GroupRole::owner, "admin"}},
      {"earliest member without admins",
       {m(kMe, GroupRole::owner), m("late", GroupRole::member, 9), m("early", GroupRole::member, 2)},
       Succession{GroupRole::owner, "early"}},
      {"admin leaves while the owner stays",
       {m(kMe, GroupRole::admin), m("o", GroupRole::owner), m("p", GroupRole::member)},
       std::nullopt},
      {"admin leaves, another admin stays",
       {m(kMe, GroupRole::admin), m("a", GroupRole::admin, 3), m("p", GroupRole::member, 1)},
       std::nullopt},
      {"last admin leaves",
       {m(kMe, GroupRole::admin), m("p2", GroupRole::member, 3), m("p1", GroupRole::member, 1)},
       Succession{GroupRole::admin, "p1"}},
      {"equal times keep list order",
       {m(kMe, GroupRole::owner), m("first", GroupRole::member, 4), m("second", GroupRole::member, 4)},
       Succession{GroupRole::owner, "first"}},
      {"unknown joining time counts as earliest",
       {m(kMe, GroupRole::owner), m("known", GroupRole::member, 1),
        GroupMember{"epoch", GroupRole::member, QDateTime::fromSecsSinceEpoch(0, Qt::UTC)}},
       Succession{GroupRole::owner, "epoch"}},
      {"plain member leaves", {m(kMe, GroupRole::member), m("o", GroupRole::owner)}, std::nullopt},
      {"leaver not listed", {m("o", GroupRole::owner), m("p", GroupRole::member)}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(successionOnLeave(c.members, kMe), c.expected) << c.name;
}

TEST(GroupRulesTest, CanAddMembers) {
  EXPECT_TRUE(canAddMembers(GroupRole::member, false));
  EXPECT_FALSE(canAddMembers(GroupRole::member, true));
  // An empty role gets the same answers as a plain member's: refused when the flag is true,
  // allowed when it is false.
  EXPECT_FALSE(canAddMembers(std::nullopt, true));
  EXPECT_TRUE(canAddMembers(std::nullopt, false));
  EXPECT_TRUE(canAddMembers(GroupRole::admin, true));
  EXPECT_TRUE(canAddMembers(GroupRole::owner, true));
}

}  // namespace
}  // namespace talvio
