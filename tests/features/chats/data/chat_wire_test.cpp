/*
 * Feeds hand-written JSON to the chat DTOs and checks what is tolerated, what is defaulted and
 * what raises an error. In a list, an unreadable item is dropped and logged while the rest of the
 * page survives; a detail or settings object read on its own raises an error naming the bad key.
 * Reading back the output of toJson must give an equal value.
 */
#include "features/chats/data/api/dto/chat_detail_dto.h"
#include "features/chats/data/api/dto/chat_list_dto.h"
#include "support/json_expectations.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

TEST(ChatWireTest, ListItemsReadStrictlyWithLenientParts) {
  LogCapture log;
  // Items a and c survive. The second has no id, b has a string for a flag, and d has values of
  // the wrong JSON type.
  const auto page = ChatListResponseDto::fromJson(parseJson(R"({"data":[
      {"id":"a","type":"private","peer":{"name":"no id"},"unreadCount":2.7,"mutedUntil":"2024-05-01T12:00:00+02:00"},
      {"type":"GROUP"},
      {"id":"b","archived":"yes"},
      {"id":"c","type":"GROUP","role":"KING","mutedUntil":"never","lastMessage":{"id":"m1","status":"READ"}},
      {"id":"d","type":3,"unreadCount":"4"}
    ],"nextCursor":"n"})"));
  ASSERT_EQ(page.data.size(), 2);
  const auto& a = page.data[0];
  EXPECT_EQ(a.type, ChatTypeDto::unknown);
  EXPECT_EQ(a.peer, std::nullopt);
  // A fractional count is cut, not rounded: 2.7 gives 2.
  EXPECT_EQ(a.unreadCount, 2);
  // The offset is applied on reading: 12:00 at +02:00 is 10:00 UTC.
  EXPECT_EQ(a.mutedUntil, QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
  const auto& c = page.data[1];
  EXPECT_EQ(c.role, ChatRoleDto::unknown);
  // An unparsable date reads as absent and does not cost the item.
  EXPECT_EQ(c.mutedUntil, std::nullopt);
  EXPECT_EQ(c.lastMessage->status, MessageStatusDto::unknown);
  EXPECT_EQ(page.nextCursor, QStringLiteral("n"));
  // Three dropped items plus the peer of a, which lacks an id: four entries.
  EXPECT_EQ(log.matching(QStringLiteral("talvio.api"), 900, QStringLiteral("skipped an unreadable ")).size(), 4);
  EXPECT_TRUE(log.contains(QStringLiteral("talvio.api"), 900, QStringLiteral("ChatListItemDto")));
  EXPECT_TRUE(log.contains(QStringLiteral("talvio.api"), 900, QStringLiteral("ChatListPeerDto")));
  EXPECT_EQ(ChatListResponseDto::fromJson(Json::parse(page.toJson().dump())), page);
}

TEST(ChatWireTest, DetailDefaultsAndErrors) {
  // An object where the members array belongs reads as an empty list.
  const auto detail = ChatDetailDto::fromJson(parseJson(R"({"id":"c1","type":"GROUP","members":{}})"));
  EXPECT_TRUE(detail.onlyAdminsCanAddMembers);
  EXPECT_FALSE(detail.onlyAdminsCanPin);
  EXPECT_TRUE(detail.members.isEmpty());
  EXPECT_EQ(detail.myRole, std::nullopt);

  const auto full = ChatDetailDto::fromJson(parseJson(
      R"({"id":"c1","myRole":"OWNER","photo":{"id":"p1","kind":"IMAGE"},"membersCount":3,)"
      R"("members":[{"id":"u1"},{"id":"u2","role":"CHIEF"},{"id":"u3","role":"ADMIN","joinedAt":"2024-01-01T00:00:00Z"}]})"));
  // A missing role means member, while an unrecognised one such as CHIEF becomes unknown.
  EXPECT_EQ(full.members[0].role, ChatRoleDto::member);
  EXPECT_EQ(full.members[1].role, ChatRoleDto::unknown);
  EXPECT_EQ(ChatDetailDto::fromJson(Json::parse(full.toJson().dump())), full);
  EXPECT_EQ(ChatDetailDto::fromJson(full.toJson()).hash(), full.hash());

  EXPECT_TRUE(raisesFieldError([] { ChatDetailDto::fromJson(parseJson(R"({"type":"GROUP"})")); }, "id"));
  // Numeric strings are not converted, and below, 1 does not pass for true.
  EXPECT_TRUE(
      raisesFieldError([] { ChatDetailDto::fromJson(parseJson(R"({"id":"c","membersCount":"3"})")); }, "membersCount"));
  EXPECT_TRUE(raisesFieldError([] { ChatDetailDto::fromJson(parseJson(R"({"id":"c","onlyAdminsCanPin":1})")); },
                               "onlyAdminsCanPin"));
}

TEST(ChatWireTest, SettingsAndMemberPages) {
  const auto settings = ChatSettingsDto::fromJson(parseJson(R"({"muted":true,"mutedUntil":"x"})"));
  // The bad date is lost but muted stays true; absent flags read as false.
  EXPECT_EQ(settings, (ChatSettingsDto{true, std::nullopt, false, false}));
  EXPECT_TRUE(raisesFieldError([] { ChatSettingsDto::fromJson(parseJson(R"({"pinned":"no"})")); }, "pinned"));
  EXPECT_EQ(ChatSettingsDto::fromJson(settings.toJson()), settings);

  const auto members = ChatMemberListResponseDto::fromJson(parseJson(R"({"data":[{"id":"u1"}],"meta":{"total":1}})"));
  EXPECT_EQ(members.data.size(), 1);
  EXPECT_EQ(members.meta->page, 1);
}

}  // namespace
}  // namespace talvio
