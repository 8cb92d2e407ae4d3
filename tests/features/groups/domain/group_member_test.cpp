/*
 * Checks how GroupMember is written to and read from JSON, and that its view's equality covers the
 * isMe flag. Reading is strict: an unknown role or a missing date raises an error that names the
 * field.
 */
#include "features/groups/domain/group_member.h"
#include "support/json_expectations.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

const GroupMember kMember{"u1", GroupRole::owner, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC)};

TEST(GroupMemberTest, ListsRoundTripInOrder) {
  // The epoch is a valid date like others and must be written out, not taken for a missing one.
  const GroupMember second{"u2", GroupRole::member, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)};
  const Json list = GroupMember::listToJson({kMember, second});
  EXPECT_EQ(list.dump(), R"([{"userId":"u1","role":"owner","joinedAt":"2024-01-02T03:04:05.000Z"},)"
                         R"({"userId":"u2","role":"member","joinedAt":"1970-01-01T00:00:00.000Z"}])");
  // The JSON goes through text and back, so the order and the dates must survive the dump as well.
  EXPECT_EQ(GroupMember::listFromJson(Json::parse(list.dump())), (QList<GroupMember>{kMember, second}));
}

TEST(GroupMemberTest, UnknownRolesAndMissingDatesFail) {
  EXPECT_TRUE(raisesFieldError(
      [] { GroupMember::fromJson(parseJson(R"({"userId":"u1","role":"king","joinedAt":"2024-01-01T00:00:00Z"})")); },
      "role"));
  EXPECT_TRUE(
      raisesFieldError([] { GroupMember::fromJson(parseJson(R"({"userId":"u1","role":"admin"})")); }, "joinedAt"));
}

TEST(GroupMemberTest, ViewsDifferingOnlyInIsMeDiffer) {
  const GroupMemberView view{kMember, std::nullopt, std::nullopt, false};
  GroupMemberView me = view;
  // Person and the other optional are equal on both sides, so the flag alone must make the views
  // unequal.
  me.isMe = true;
  EXPECT_NE(view, me);
}

}  // namespace
}  // namespace talvio
