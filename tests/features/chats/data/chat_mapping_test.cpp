/*
 * Checks how server JSON becomes chats, people and group members, and how settings and group
 * changes become request bodies. Incoming text is parsed into a transfer object and then mapped,
 * together with the chat known before where there is one. Outgoing bodies are compared as exact
 * text, so a renamed, reordered or extra key fails a test.
 */
#include "features/chats/data/api/dto/chat_request_dtos.h"
#include "features/chats/data/chat_mappers.h"
#include "features/groups/data/group_member_mapping.h"
#include "support/json_expectations.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// Written bodies compare as text: key order matters.
std::string text(const Json& body) { return body.dump(); }

const QDateTime kAt = QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC);

ChatListItemDto item(const char* json) { return ChatListItemDto::fromJson(parseJson(json)); }

TEST(ChatMappingTest, GroupItemsKeepWhatOnlyTheDetailKnows) {
  // The item has no member count and no permissions, so they take their defaults: 0 members, only
  // admins may add members, everyone may pin.
  const auto first = chatFromListItem(item(R"({"id":"g","type":"GROUP","title":"Ops","role":"ADMIN"})"), std::nullopt);
  ASSERT_TRUE(first);
  const auto& kind = *first->kind.as<GroupChatKind>();
  EXPECT_EQ(kind.memberCount, 0);
  EXPECT_TRUE(kind.onlyAdminsCanAddMembers);
  EXPECT_FALSE(kind.onlyAdminsCanPin);
  EXPECT_EQ(kind.myRole, GroupRole::admin);
  // Neither the item nor an earlier chat gives a time, so the fixed epoch is used.
  EXPECT_EQ(first->updatedAt, chatEpoch());

  Chat previous = *first;
  GroupChatKind known = kind;
  known.memberCount = 7;
  known.onlyAdminsCanPin = true;
  known.photoUrl = QStringLiteral("https://x/p.png");
  previous.kind = known;
  previous.updatedAt = kAt;
  // The count of 7 and the pin rule come from the previous chat, because the item is silent on
  // them. Title, photo and role follow the item alone: the missing photo clears the old one, and
  // the missing role gives member although it was admin before.
  const auto next = chatFromListItem(
      item(R"({"id":"g","type":"GROUP","title":"Ops 2","lastMessage":{"id":"m","deleted":true}})"), previous);
  const auto& completed = *next->kind.as<GroupChatKind>();
  EXPECT_EQ(completed.title, "Ops 2");
  EXPECT_EQ(completed.memberCount, 7);
  EXPECT_TRUE(completed.onlyAdminsCanPin);
  EXPECT_EQ(completed.photoUrl, std::nullopt);
  EXPECT_EQ(completed.myRole, GroupRole::member);
  // A deleted last message is no last message: the time falls back to the previous chat's.
  EXPECT_EQ(next->lastMessage, std::nullopt);
  EXPECT_EQ(next->updatedAt, kAt);
}

TEST(ChatMappingTest, DirectItemsNeedAPeerAndUnknownTypesAreDropped) {
  // Neither an unknown type nor a private chat without a peer can be shown, so both map to nothing
  // instead of a half-filled chat.
  EXPECT_EQ(chatFromListItem(item(R"({"id":"x","type":"CHANNEL"})"), std::nullopt), std::nullopt);
  EXPECT_EQ(chatFromListItem(item(R"({"id":"x","type":"PRIVATE"})"), std::nullopt), std::nullopt);
  const auto direct = chatFromListItem(
      item(R"({"id":"d","type":"PRIVATE","peer":{"id":"u","name":"Ana"},"photo":{"url":"https://x/a.png"},
               "unreadCount":-3,"unreadMentionCount":2,"muted":true,
               "lastMessage":{"id":"m","seq":4,"type":"TEXT","text":"hi","senderId":"u","createdAt":"2026-03-10T11:00:00+02:00","status":"DELIVERED"}})"),
      std::nullopt);
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct->kind, ChatKind(DirectChatKind{"u", "Ana", QStringLiteral("https://x/a.png")}));
  // The negative count, -3, is raised to 0.
  EXPECT_EQ(direct->unreadCount, 0);
  EXPECT_EQ(direct->mentionCount, 2);
  // Muted without an end is not muted.
  EXPECT_EQ(direct->mutedUntil, std::nullopt);
  // 11:00 at +02:00 is 09:00 UTC, the same moment as kAt.
  EXPECT_EQ(direct->updatedAt, kAt);
  EXPECT_EQ(direct->lastMessage->status, MessageStatus::sent);
}

TEST(ChatMappingTest, MuteEndsAndSettingsBodies) {
  // An end past the year 9999 is brought down to the "forever" value. In the third case the muted
  // flag is false and wins over the end time.
  EXPECT_EQ(mutedUntilFromDto(true, QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC)), mutedForever());
  EXPECT_EQ(mutedUntilFromDto(true, kAt), kAt);
  EXPECT_EQ(mutedUntilFromDto(false, kAt), std::nullopt);

  // June 9999 lies before the "forever" date, yet it is already sent as muteForever and not as a
  // date.
  EXPECT_EQ(text(muteSettingsFor(QDateTime(QDate(9999, 6, 1), QTime(0, 0), Qt::UTC)).toJson()),
            R"({"muteForever":true})");
  // The same moment in local time must still be written in UTC.
  const QDateTime local = kAt.toLocalTime();
  EXPECT_EQ(text(muteSettingsFor(local).toJson()), R"({"mutedUntil":"2026-03-10T09:00:00.000Z"})");
  EXPECT_EQ(text(UpdateChatSettingsDto::unmute().toJson()), R"({"muteForever":false})");
  EXPECT_EQ(text(UpdateChatSettingsDto::pin(false).toJson()), R"({"pinned":false})");
  const CreateGroupDto group{QStringLiteral("T"), {QStringLiteral("b"), QStringLiteral("a")}};
  // The member ids keep the order given and are not sorted.
  EXPECT_EQ(text(group.toJson()), R"({"title":"T","memberIds":["b","a"]})");
  UpdateGroupDto onlyPin;
  // Fields left unset stay out of the body, so the update changes nothing else.
  onlyPin.onlyAdminsCanPin = true;
  EXPECT_EQ(text(onlyPin.toJson()), R"({"onlyAdminsCanPin":true})");
}

TEST(ChatMappingTest, DetailsAndMembers) {
  const auto detail = ChatDetailDto::fromJson(parseJson(R"({"id":"d","type":"PRIVATE","members":[
      {"id":"me","name":"Me"},{"id":"u2","name":"  Bo  Lee ","jobTitle":" Dev "},{"id":"","name":"Nobody"},{"id":"u3","name":"   "}]})"));
  // With no id given, the first member becomes the peer; with "u2" given, that member does.
  EXPECT_EQ(chatFromDetail(detail)->kind.as<DirectChatKind>()->peerId, "me");
  EXPECT_EQ(chatFromDetail(detail, std::nullopt, QStringLiteral("u2"))->kind.as<DirectChatKind>()->peerId, "u2");
  const QList<Person> people = peopleFromMembers(detail.members);
  // Two of the four members drop out, one for its empty id and one for its blank name. Names are
  // trimmed at the ends only: "  Bo  Lee " becomes "Bo  Lee", with the inner spaces kept.
  ASSERT_EQ(people.size(), 2);
  EXPECT_EQ(people[1].name, "Bo  Lee");
  EXPECT_EQ(people[1].jobTitle, "Dev");
  const QList<GroupMember> members = groupMembersFromDto(detail.members);
  // The member mapping keeps all four, unlike the people above, and fills a missing join time with
  // the epoch and a missing role with member.
  ASSERT_EQ(members.size(), 4);
  EXPECT_EQ(members[0].joinedAt, chatEpoch());
  EXPECT_EQ(members[0].role, GroupRole::member);
}

}  // namespace
}  // namespace talvio
