/*
 * Runs the group repositories against the dev backend: the API one for requests and validation,
 * the cached one for what ends up in the local store. SetUp signs in as the demo user, builds the
 * API repository from the base fixture's parts and puts the cached one on top; TearDown disposes
 * of them in the reverse order. The tests change server state through control calls or scripted
 * answers, then compare the results with the requests the server recorded.
 */
#include "shared/store/daos/group_members_dao.h"
#include "features/chats/chats_backend.h"
#include "features/groups/application/group_actions.h"
#include "features/groups/application/group_commands_logic.h"
#include "features/groups/data/api_group_repository.h"
#include "features/groups/data/cached_group_repository.h"
#include "l10n/app_localizations.h"
#include "support/eventually.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using chatstest::ChatsBackendTest;

const QString kDesign = QStringLiteral("chat-design");    // demo is the owner
const QString kRelease = QStringLiteral("chat-release");  // demo is a plain member

class GroupRepositoryTest : public ChatsBackendTest {
 protected:
  void SetUp() override {
    ChatsBackendTest::SetUp();
    signIn();
    makeApi();
    ApiGroupRepository::Dependencies deps;
    deps.api = api;
    deps.monitor = monitor;
    deps.live = foreground;
    deps.chats = remote;
    deps.clock = &clock;
    // The callback captures its own copy of the handle instead of the fixture, so it does not
    // depend on `this`.
    auto local = cache;
    deps.rememberPeople = [local](QList<Person> people) { return local->rememberPeople(std::move(people)); };
    groups = ApiGroupRepository::create(std::move(deps));
    // The weak pointer keeps this callback from extending the life of the API repository. The
    // result of lock() is used directly, so the callback may run only while `groups` exists, which
    // is why the cached repository is disposed of first.
    cachedGroups = CachedGroupRepository::create(
        groups, cache, online, [weak = std::weak_ptr(groups)](QString id) { return weak.lock()->memberFailures(id); });
  }

  void TearDown() override {
    // The checks cover a SetUp that stopped before the repositories were made. Both dispose()
    // calls are waited for before the base fixture takes its parts down.
    if (cachedGroups) wait(cachedGroups->dispose());
    if (groups) wait(groups->dispose());
    ChatsBackendTest::TearDown();
  }

  int requestCount(const QString& method, const QString& path) {
    return static_cast<int>(server().requests(method, path).size());
  }

  // The page numbers in the order the server received them, as the strings found in the query.
  QStringList pagesAsked(const QString& chatId) {
    QStringList pages;
    for (const auto& request : server().requests("GET", ApiGroupRepository::membersPath(chatId))) {
      pages.append(QString::fromStdString(request["query"]["page"].get<std::string>()));
    }
    return pages;
  }

  std::shared_ptr<ApiGroupRepository> groups;
  std::shared_ptr<CachedGroupRepository> cachedGroups;
};

TEST_F(GroupRepositoryTest, TitlesAreCheckedBeforeAnyRequest) {
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // one code point, two UTF-16 units
  const QString title64 = emoji.repeated(64);
  const Result<Chat> blank = wait(groups->createGroup({"user-anna"}, QStringLiteral("   ")));
  // 64 emoji and one letter make 65 code points, one above the limit.
  const Result<Chat> tooLong = wait(groups->createGroup({"user-anna"}, title64 + QStringLiteral("x")));
  const Result<Chat> nobody = wait(groups->createGroup({}, QStringLiteral("Team")));
  // Guards the err() accesses below, which would be null for a success.
  ASSERT_TRUE(blank.err() && tooLong.err() && nobody.err());
  EXPECT_EQ(blank.err()->failure, AppFailure::validation("title", "empty"));
  EXPECT_EQ(tooLong.err()->failure, AppFailure::validation("title", "too_long"));
  EXPECT_EQ(nobody.err()->failure, AppFailure::validation("memberIds", "empty"));
  // Ownership cannot be given through setRole: the role owner is refused before a request is made,
  // even though demo owns this group.
  const Result<void> owner = wait(groups->setRole(kDesign, "user-eva", GroupRole::owner));
  ASSERT_TRUE(owner.err());
  EXPECT_EQ(owner.err()->failure, AppFailure::validation("role", "owner"));
  // The server's record proves that the refusals came from the client; a server-side refusal would
  // have left a request here.
  EXPECT_EQ(requestCount("POST", "/api/v1/mobile/chats/groups"), 0);
  EXPECT_EQ(requestCount("PATCH", ApiGroupRepository::memberPath(kDesign, "user-eva")), 0);

  // With its three outer spaces the title has 67 code points, so it passes only because the length
  // is taken after trimming.
  const Result<Chat> accepted =
      wait(groups->createGroup({"user-anna"}, QStringLiteral("  ") + title64 + QStringLiteral(" ")));
  ASSERT_TRUE(accepted.ok());
  EXPECT_EQ(accepted.ok()->value.kind.as<GroupChatKind>()->title, title64);
}

TEST_F(GroupRepositoryTest, ANewGroupLandsInTheChatList) {
  makeCached();
  // The emitted lists are not used; the listener is there so that the chat list is being watched
  // while the test reads the stored ids.
  auto watching = cached->watchChats().listen([](const QList<Chat>&) {});
  ASSERT_EVENTUALLY(storedIds().contains(kDesign));
  const Result<Chat> made = wait(cachedGroups->createGroup({"user-anna", "user-bruno"}, QStringLiteral(" Book club ")));
  ASSERT_TRUE(made.ok());
  const Chat chat = made.ok()->value;
  const auto* group = chat.kind.as<GroupChatKind>();
  ASSERT_TRUE(group);
  EXPECT_EQ(group->title, "Book club");
  EXPECT_EQ(group->myRole, GroupRole::owner);
  EXPECT_EVENTUALLY(storedIds().contains(chat.id));
  const auto sent = server().requests("POST", "/api/v1/mobile/chats/groups");
  ASSERT_EQ(sent.size(), 1u);
  // The title goes out already trimmed, and the member ids keep the order they were given in.
  EXPECT_EQ(sent[0]["body"], nlohmann::json::parse(R"({"title":"Book club","memberIds":["user-anna","user-bruno"]})"));
}

TEST_F(GroupRepositoryTest, LargeGroupsArePagedFromPageThree) {
  // The group starts with 4 members, so 446 more make 450.
  server().control("POST", "/control/groups/members", {{"chatId", kDesign.toStdString()}, {"count", 446}});
  const Result<QList<GroupMember>> members = wait(groups->fetchMembers(kDesign));
  ASSERT_TRUE(members.ok());
  EXPECT_EQ(members.ok()->value.size(), 450);
  // Pages 1 and 2 are never requested: the members before page 3 arrive without a page request.
  EXPECT_EQ(pagesAsked(kDesign), (QStringList{"3", "4", "5"}));
  // As many distinct ids as entries means that no member appears twice where the pages meet.
  QSet<QString> ids;
  for (const GroupMember& member : members.ok()->value) ids.insert(member.userId);
  EXPECT_EQ(ids.size(), 450);
  EXPECT_EQ(members.ok()->value.first().userId, "user-demo");
}

TEST_F(GroupRepositoryTest, GroupsBelowTwoHundredNeedNoPage) {
  // 145 more bring this group to 150, few enough to need no page request.
  server().control("POST", "/control/groups/members", {{"chatId", kRelease.toStdString()}, {"count", 145}});
  const Result<QList<GroupMember>> members = wait(groups->fetchMembers(kRelease));
  ASSERT_TRUE(members.ok());
  EXPECT_EQ(members.ok()->value.size(), 150);
  EXPECT_TRUE(pagesAsked(kRelease).isEmpty());
}

TEST_F(GroupRepositoryTest, AFailedPageFailsThePoll) {
  // 4 and 296 make 300 members, enough for a page request, which then meets the scripted 500. The
  // whole fetch has to fail, since a partial list would look as if members had left.
  server().control("POST", "/control/groups/members", {{"chatId", kDesign.toStdString()}, {"count", 296}});
  server().script({.method = "GET", .path = ApiGroupRepository::membersPath(kDesign), .status = 500});
  const Result<QList<GroupMember>> members = wait(groups->fetchMembers(kDesign));
  ASSERT_TRUE(members.err());
}

TEST_F(GroupRepositoryTest, AStaleRoleMeetsTheServersRefusal) {
  // The client still holds the owner's role; the server took it away meanwhile.
  Chat design;
  // Built by hand, so that the role taken away on the server below does not reach this copy.
  design.id = kDesign;
  GroupChatKind kind;
  kind.title = QStringLiteral("Design team");
  kind.myRole = GroupRole::owner;
  design.kind = kind;
  server().control("POST", "/control/groups/role",
                   {{"chatId", "chat-design"}, {"userId", "user-demo"}, {"role", "MEMBER"}});

  const GroupMemberView eva{GroupMember{"user-eva", GroupRole::member, QDateTime::fromSecsSinceEpoch(0, Qt::UTC)},
                            std::nullopt, std::nullopt, false};
  const GroupMemberView me{GroupMember{"user-demo", GroupRole::owner, QDateTime::fromSecsSinceEpoch(0, Qt::UTC)},
                           std::nullopt, std::nullopt, true};
  // The menu is worked out from the local chat and views alone, so it still offers what the server
  // will now refuse.
  const QList<MemberChoice> offered = memberChoicesFor(QStringLiteral("user-demo"), design, {me, eva}, eva);
  ASSERT_TRUE(offered.contains(MemberChoice::makeAdmin));

  GroupActions actions(cachedGroups, remote);
  const Result<void> made = wait(actions.act(kDesign, "user-eva", MemberAction::makeAdmin));
  ASSERT_TRUE(made.err());
  EXPECT_TRUE(made.err()->failure.is<AppFailureForbidden>());
  EXPECT_EQ(memberChangeNote(made, "Eva is now an admin.", AppLocalizations::english()),
            std::optional<QString>("Only the owner and admins can do that."));
  const Result<void> removed = wait(actions.act(kDesign, "user-eva", MemberAction::remove));
  ASSERT_TRUE(removed.err());
  EXPECT_TRUE(removed.err()->failure.is<AppFailureForbidden>());
  const Result<QList<GroupMember>> members = wait(groups->fetchMembers(kDesign));
  ASSERT_TRUE(members.ok());
  // Still four members, and the one at index 2 is a plain member: the refused calls changed
  // nothing.
  EXPECT_EQ(members.ok()->value.size(), 4);
  EXPECT_EQ(members.ok()->value[2].role, GroupRole::member);
}

TEST_F(GroupRepositoryTest, PlainMembersCannotAddWhereOnlyAdminsMay) {
  const Result<void> added = wait(groups->addMembers(kRelease, {"user-anna"}));
  ASSERT_TRUE(added.err());
  // The add rule comes back as a validation failure with its own code, while the rename below is a
  // plain forbidden; the forms choose their sentences by this difference.
  EXPECT_EQ(added.err()->failure, AppFailure::validation("members", "admins_only"));
  const Result<void> renamed = wait(groups->rename(kRelease, "Mine now"));
  ASSERT_TRUE(renamed.err());
  EXPECT_TRUE(renamed.err()->failure.is<AppFailureForbidden>());
  // Demo owns this group, so the refusal can come only from the empty list and not from missing
  // rights.
  const Result<void> none = wait(groups->addMembers(kDesign, {}));
  ASSERT_TRUE(none.err());
  EXPECT_EQ(none.err()->failure, AppFailure::validation("userIds", "empty"));
}

TEST_F(GroupRepositoryTest, LeadersChangeRolesMembersAndSettings) {
  ASSERT_TRUE(wait(groups->setRole(kDesign, "user-eva", GroupRole::admin)).ok());
  ASSERT_TRUE(wait(groups->addMembers(kDesign, {"user-bruno"})).ok());
  ASSERT_TRUE(wait(groups->removeMember(kDesign, "user-anna")).ok());
  const Result<QList<GroupMember>> members = wait(groups->fetchMembers(kDesign));
  ASSERT_TRUE(members.ok());
  QStringList summary;
  for (const GroupMember& member : members.ok()->value) summary.append(member.userId + ":" + member.role.name());
  // Shows the three changes at once: Eva is an admin, Anna is gone and Bruno has been added at the
  // end.
  EXPECT_EQ(summary, (QStringList{"user-demo:owner", "user-daniel:admin", "user-eva:admin", "user-bruno:member"}));

  const QString detail = ApiChatRepository::detailPath(kDesign);
  // With neither setting given there is nothing to change, so the call succeeds without a PATCH.
  ASSERT_TRUE(wait(groups->setGroupSettings(kDesign, std::nullopt, std::nullopt)).ok());
  EXPECT_EQ(requestCount("PATCH", detail), 0);
  ASSERT_TRUE(wait(groups->setGroupSettings(kDesign, std::nullopt, true)).ok());
  ASSERT_TRUE(wait(groups->rename(kDesign, "  Design crew  ")).ok());
  const auto patches = server().requests("PATCH", detail);
  ASSERT_EQ(patches.size(), 2u);
  // Just the given setting is in the body. The absent one is left out instead of being sent as
  // null or false, so the server keeps its value.
  EXPECT_EQ(patches[0]["body"], nlohmann::json::parse(R"({"onlyAdminsCanPin":true})"));
  EXPECT_EQ(patches[1]["body"], nlohmann::json::parse(R"({"title":"Design crew"})"));
}

TEST_F(GroupRepositoryTest, CachedMembersAreMirroredAndGoAfterLeaving) {
  // Optional, so that "no list yet" can be told from an empty list. The listener writes to it by
  // reference, so it is declared before the subscription.
  std::optional<QList<GroupMember>> seen;
  auto watching =
      cachedGroups->watchMembers(kDesign).listen([&](const QList<GroupMember>& members) { seen = members; });
  ASSERT_EVENTUALLY(seen && seen->size() == 4);
  EXPECT_TRUE(wait(db->groupMembersDao().members(kDesign)).has_value());
  // Cancelled before leaving, so the listener plays no part in what follows.
  watching.cancel();

  ASSERT_TRUE(wait(cachedGroups->leave(kDesign)).ok());
  // The stored entry is gone altogether; an empty list would still have a value.
  EXPECT_FALSE(wait(db->groupMembersDao().members(kDesign)).has_value());
  // The server handed ownership to the admin.
  signIn("user-daniel");
  // Read with Daniel's session, because demo has left the group. Three of the four members remain.
  const Result<QList<GroupMember>> members = wait(groups->fetchMembers(kDesign));
  ASSERT_TRUE(members.ok());
  EXPECT_EQ(members.ok()->value.size(), 3);
  EXPECT_EQ(members.ok()->value.first().userId, "user-daniel");
  EXPECT_EQ(members.ok()->value.first().role, GroupRole::owner);
}

}  // namespace
}  // namespace talvio
