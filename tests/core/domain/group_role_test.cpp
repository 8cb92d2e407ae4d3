#include "core/domain/group_role.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

TEST(GroupRole, ParsesItsNamesExactly) {
  EXPECT_EQ(GroupRole::tryParse("owner"), GroupRole(GroupRole::owner));
  EXPECT_EQ(GroupRole::tryParse("admin"), GroupRole(GroupRole::admin));
  EXPECT_EQ(GroupRole::tryParse("member"), GroupRole(GroupRole::member));
  for (const char* text : {"", "OWNER", "Admin", " member", "moderator", "GroupRole.owner"}) {
    EXPECT_EQ(GroupRole::tryParse(text), std::nullopt) << text;
  }
}

TEST(GroupRole, KeepsItsOrderTextFormAndAdministrators) {
  const auto values = GroupRole::values();
  ASSERT_EQ(values.size(), 3u);
  EXPECT_LT(values[0], values[1]);
  EXPECT_LT(values[1], values[2]);
  EXPECT_EQ(GroupRole(values[0]).toString(), "GroupRole.owner");
  EXPECT_EQ(GroupRole(values[1]).toString(), "GroupRole.admin");
  EXPECT_EQ(GroupRole(values[2]).toString(), "GroupRole.member");
  for (GroupRole role : values) EXPECT_EQ(GroupRole::tryParse(role.name()), role);

  EXPECT_TRUE(GroupRole(GroupRole::owner).isAdministrator());
  EXPECT_TRUE(GroupRole(GroupRole::admin).isAdministrator());
  EXPECT_FALSE(GroupRole(GroupRole::member).isAdministrator());
}

}  // namespace
}  // namespace talvio
