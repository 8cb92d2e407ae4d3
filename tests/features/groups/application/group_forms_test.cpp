/*
 * Tests the pure logic behind the group screens: which sentence a title or a failure gets, which
 * fields an edit sends, which menu entries a member offers and what the leave dialog says. No
 * backend or event loop is involved; inputs are built by hand and results compared with the
 * English texts. An empty optional or an empty NewGroupFailure means that nothing is to be shown.
 */
#include "features/groups/application/group_commands_logic.h"
#include "features/groups/application/group_forms.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// A fixed base for join times, so that members differ just by the seconds a test passes in.
const QDateTime kEpoch = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);

// Builds a member together with its person; `joined` is in seconds after kEpoch and decides who
// joined earlier. A test that leaves it at 0 does not depend on the join order.
GroupMemberView view(const QString& id, GroupRole role, const QString& name, bool me = false, int joined = 0) {
  Person person;
  person.id = id;
  person.name = name;
  return GroupMemberView{GroupMember{id, role, kEpoch.addSecs(joined)}, person, std::nullopt, me};
}

TEST(GroupFormsTest, TitlesAndFailuresGetTheirSentences) {
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  EXPECT_EQ(titleInputError("   ", AppLocalizations::english()), AppLocalizations::english().groupForms().enterName());
  // The limit of 64 counts code points: 64 emoji take 128 UTF-16 units and still pass, while 65 do
  // not. A check on QString::size() would already refuse 33 of them.
  EXPECT_EQ(titleInputError(emoji.repeated(64), AppLocalizations::english()), std::nullopt);
  EXPECT_EQ(titleInputError(emoji.repeated(65), AppLocalizations::english()),
            AppLocalizations::english().groupForms().tooLong());

  // A validation failure is about the title itself, so its sentence goes into the first field and
  // the second stays empty.
  EXPECT_EQ(newGroupFailure(AppFailure::validation("title", "too_long"), AppLocalizations::english()),
            (NewGroupFailure{AppLocalizations::english().groupForms().tooLong(), std::nullopt}));
  EXPECT_EQ(newGroupFailure(AppFailure::notFound(), AppLocalizations::english()).error,
            AppLocalizations::english().groupForms().newGroupUnreachable());
  EXPECT_EQ(newGroupFailure(AppFailure::network(), AppLocalizations::english()).error,
            AppLocalizations::english().groupForms().cannotConnect());
  // A revoked session leaves both fields empty, so the form shows no sentence for it.
  EXPECT_EQ(newGroupFailure(AppFailure::sessionRevoked(), AppLocalizations::english()), NewGroupFailure{});
  EXPECT_EQ(newGroupFailure(AppFailure::conflict(), AppLocalizations::english()).error,
            AppLocalizations::english().groupForms().notCreated());

  // The code inside the validation failure picks the sentence: "admins_only" tells of a missing
  // right, whereas a plain forbidden below reads as no longer being a member.
  EXPECT_EQ(addMembersFailure(AppFailure::validation("members", "admins_only"), AppLocalizations::english()),
            AppLocalizations::english().groupForms().addAdminsOnly());
  EXPECT_EQ(addMembersFailure(AppFailure::forbidden(), AppLocalizations::english()),
            AppLocalizations::english().groupForms().noLongerMember());
  EXPECT_EQ(addMembersFailure(AppFailure::sessionRevoked(), AppLocalizations::english()), std::nullopt);

  EXPECT_EQ(editGroupFailure(AppFailure::forbidden(), AppLocalizations::english()),
            AppLocalizations::english().groupForms().editOnlyLeaders());
  // Unlike the two forms above, editing does give a revoked session a sentence, the general one
  // for a failed save.
  EXPECT_EQ(editGroupFailure(AppFailure::sessionRevoked(), AppLocalizations::english()),
            AppLocalizations::english().groupForms().notSaved());
}

TEST(GroupFormsTest, EditSendsOnlyWhatChanged) {
  GroupChatKind group;
  group.title = "Design";
  group.onlyAdminsCanAddMembers = true;
  group.onlyAdminsCanPin = false;
  // The arguments equal the group's present title, add rule and pin rule, so the plan has nothing
  // to send.
  EXPECT_TRUE(editGroupPlan(group, "Design", true, false).nothing());
  // Pinning goes from false to true while title and add rule stay, so just the last field is set.
  // An unset field means "unchanged", which differs from false.
  EXPECT_EQ(editGroupPlan(group, "Design", true, true), (EditGroupPlan{std::nullopt, std::nullopt, true}));
  EXPECT_EQ(editGroupPlan(group, "Crew", true, false), (EditGroupPlan{QString("Crew"), std::nullopt, std::nullopt}));
}

TEST(GroupCommandsLogicTest, MenuChoicesFollowTheRules) {
  Chat chat;
  chat.id = "g";
  GroupChatKind kind;
  kind.myRole = GroupRole::owner;
  chat.kind = kind;
  // The index matters below: 0 is the user, 1 an admin, 2 a plain member.
  const QList<GroupMemberView> views{view("me", GroupRole::owner, "Me", true), view("a", GroupRole::admin, "Ada"),
                                     view("p", GroupRole::member, "Pia")};
  using C = MemberChoice;
  // The target's role picks the third entry: Pia, a member, can be made admin, while Ada, already
  // an admin, can lose that role.
  EXPECT_EQ(memberChoicesFor("me", chat, views, views[2]),
            (QList<C>{C::viewProfile, C::sendMessage, C::makeAdmin, C::remove}));
  EXPECT_EQ(memberChoicesFor("me", chat, views, views[1]),
            (QList<C>{C::viewProfile, C::sendMessage, C::removeAdmin, C::remove}));
  // The user's own row offers no menu, even to the owner.
  EXPECT_TRUE(memberChoicesFor("me", chat, views, views[0]).isEmpty());
  kind.myRole = GroupRole::member;
  // The changed role reaches the chat through this second assignment; without it the next check
  // would still run with the owner's role.
  chat.kind = kind;
  EXPECT_TRUE(memberChoicesFor("me", chat, views, views[2]).isEmpty());
  // Without a chat no role is known, so nothing is offered.
  EXPECT_TRUE(memberChoicesFor("me", std::nullopt, views, views[2]).isEmpty());
  EXPECT_TRUE(memberMenuEntry(C::remove, AppLocalizations::english()).destructive);
  EXPECT_EQ(memberMenuEntry(C::makeAdmin, AppLocalizations::english()).label, "Make group admin");
}

TEST(GroupCommandsLogicTest, LeaveQuestionNamesTheSuccessor) {
  const AppLocalizations& texts = AppLocalizations::english();
  // Pia joined first, at 1 s against Ada's 5 s, yet Ada is named as successor: an admin comes
  // before a plain member who joined earlier.
  const QList<GroupMemberView> owned{view("me", GroupRole::owner, "Me", true),
                                     view("p", GroupRole::member, "Pia", false, 1),
                                     view("a", GroupRole::admin, "Ada", false, 5)};
  EXPECT_EQ(leaveGroupBody(owned, "me", texts),
            "You will stop receiving its messages. You own this group, so Ada will become its owner.");
  // An admin who is the last one also leaves a successor behind. Pia's name is empty here, so the
  // sentence falls back to "Unknown".
  const QList<GroupMemberView> soleAdmin{view("me", GroupRole::admin, "Me", true),
                                         view("p", GroupRole::member, "", false, 1)};
  EXPECT_EQ(leaveGroupBody(soleAdmin, "me", texts),
            "You will stop receiving its messages. You are its only admin, so Unknown will become an admin.");
  // With no members loaded, or without the user's id on the next line, no successor can be worked
  // out and the default text is used.
  EXPECT_EQ(leaveGroupBody({}, "me", texts), AppLocalizations::english().groups().leaveGroupBodyDefault());
  EXPECT_EQ(leaveGroupBody(owned, std::nullopt, texts), AppLocalizations::english().groups().leaveGroupBodyDefault());
}

TEST(GroupCommandsLogicTest, NotesAfterAMemberChange) {
  const AppLocalizations& texts = AppLocalizations::english();
  // On success the caller's sentence is passed through; on failure it is dropped and the failure
  // chooses the note.
  EXPECT_EQ(memberChangeNote(Ok{}, "Ada is now an admin.", texts), std::optional<QString>("Ada is now an admin."));
  EXPECT_EQ(memberChangeNote(Err{AppFailure::forbidden()}, "x", texts),
            std::optional<QString>("Only the owner and admins can do that."));
  EXPECT_EQ(memberChangeNote(Err{AppFailure::network()}, "x", texts),
            std::optional<QString>(AppLocalizations::english().groups().noConnection()));
  // A revoked session yields no note at all, while a failure without a sentence of its own, such
  // as notFound, gets the general one.
  EXPECT_EQ(memberChangeNote(Err{AppFailure::sessionRevoked()}, "x", texts), std::nullopt);
  EXPECT_EQ(memberChangeNote(Err{AppFailure::notFound()}, "x", texts),
            std::optional<QString>(AppLocalizations::english().groups().didNotWork()));
}

}  // namespace
}  // namespace talvio
