/*
 * Checks the domain Chat: its exact JSON form, its round trip, the reader's defaults and failures,
 * equality, and the end of a mute. The tests start from one valid group chat and derive variants
 * through the with... methods or by editing its JSON. Unlike the wire DTOs, this reader rejects
 * unrecognised enum values instead of mapping them to unknown.
 */
#include "core/utils/json/iso_time.h"
#include "features/chats/domain/chat.h"
#include "support/json_expectations.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

const QDateTime kUpdated(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);

Chat groupChat() {
  Chat chat;
  chat.id = QStringLiteral("c1");
  chat.kind = GroupChatKind{"Team", 4, GroupRole::admin, std::nullopt, true, false};
  chat.updatedAt = kUpdated;
  return chat;
}

// Goes through text and back, so that fromJson sees what a parser yields and not the in-memory
// JSON.
Json written(const Chat& chat) { return Json::parse(chat.toJson().dump()); }

TEST(ChatTest, AChatWithoutPreviewOrMuteRoundTripsWithoutThoseKeys) {
  const Chat chat = groupChat();
  const Json json = written(chat);
  // Comparing the whole string pins the key order and the millisecond UTC format too, and shows
  // that lastMessage and mutedUntil are left out when unset.
  EXPECT_EQ(json.dump(),
            R"({"id":"c1","kind":{"title":"Team","memberCount":4,"myRole":"admin","onlyAdminsCanAddMembers":true,)"
            R"("onlyAdminsCanPin":false,"type":"group"},"updatedAt":"2024-05-01T10:00:00.000Z","unreadCount":0,)"
            R"("mentionCount":0,"isPinned":false})");
  EXPECT_EQ(Chat::fromJson(json), chat);
}

TEST(ChatTest, AFullDirectChatRoundTripsIncludingMutedForever) {
  Chat chat = groupChat()
                  .withKind(DirectChatKind{"u2", "Bo", QStringLiteral("https://a/2")})
                  .withLastMessage(MessagePreview{{"u2", "Bo"}, kUpdated, MessageStatus::read, TextContent{"hi"}})
                  .withUnreadCount(3)
                  .withMentionCount(1)
                  .withIsPinned(true)
                  .withMutedUntil(mutedForever());
  const Chat read = Chat::fromJson(written(chat));
  EXPECT_EQ(read, chat);
  EXPECT_EQ(read.hash(), chat.hash());
  EXPECT_TRUE(sameInstant(*read.mutedUntil, mutedForever()));
  EXPECT_EQ(chat.toJson()["mutedUntil"], "9999-12-31T00:00:00.000Z");
  // Bo is both the peer and the sender here, so a name printed from either place would fail this.
  EXPECT_FALSE(chat.toString().contains(QStringLiteral("Bo")));
}

TEST(ChatTest, ReaderDefaultsAndFailures) {
  Json json = written(groupChat());
  json["kind"].erase("onlyAdminsCanAddMembers");
  json["kind"].erase("onlyAdminsCanPin");
  // Fractions are cut as in the DTOs, so 3.9 reads as 3.
  json["unreadCount"] = 3.9;
  json.erase("mentionCount");
  const Chat read = Chat::fromJson(json);
  EXPECT_TRUE(read.kind.as<GroupChatKind>()->onlyAdminsCanAddMembers);
  EXPECT_FALSE(read.kind.as<GroupChatKind>()->onlyAdminsCanPin);
  EXPECT_EQ(read.unreadCount, 3);
  EXPECT_EQ(read.mentionCount, 0);

  // One edit that breaks a valid chat, and the key the resulting error must name.
  struct Case {
    std::function<void(Json&)> spoil;
    const char* key;
  };
  const std::vector<Case> cases = {
      {[](Json& j) { j["unreadCount"] = "3"; }, "unreadCount"},
      {[](Json& j) { j["kind"]["type"] = "channel"; }, "type"},
      {[](Json& j) { j["kind"]["myRole"] = "boss"; }, "myRole"},
      {[](Json& j) { j["kind"].erase("myRole"); }, "myRole"},
      {[](Json& j) { j["updatedAt"] = "soon"; }, "updatedAt"},
      {[](Json& j) {
         // The rest of the message is readable, empty sender name included, so the error must come
         // from the status.
         j["lastMessage"] = {{"sender", {{"id", "u"}, {"name", ""}}},
                             {"sentAt", "2024-05-01T10:00:00Z"},
                             {"status", "gone"},
                             {"content", {{"text", "x"}, {"type", "text"}}}};
       },
       "status"},
      {[](Json& j) {
         j["lastMessage"] = {{"sender", {{"id", "u"}, {"name", ""}}},
                             {"sentAt", "2024-05-01T10:00:00Z"},
                             {"status", "sent"},
                             {"content", {{"type", "poll"}}}};
       },
       "type"},
  };
  for (const auto& c : cases) {
    // Built anew for each case, so that one case's damage cannot mask the next.
    Json bad = written(groupChat());
    c.spoil(bad);
    EXPECT_TRUE(raisesFieldError([&] { Chat::fromJson(bad); }, c.key)) << bad.dump();
  }
}

TEST(ChatTest, EqualityTellsZonesAndKindsApart) {
  const Chat utc = groupChat();
  // The same instant in another time spec. QDateTime's own comparison would call the two equal, so
  // Chat's equality has to look at more than the instant.
  const Chat local = utc.withUpdatedAt(kUpdated.toLocalTime());
  EXPECT_NE(utc, local);
  // The written form must therefore keep local time apart from UTC.
  EXPECT_EQ(Chat::fromJson(written(local)), local);
  EXPECT_NE(ChatKind(DirectChatKind{}), ChatKind(GroupChatKind{}));
}

TEST(ChatTest, IsMutedAt) {
  const QDateTime end = kUpdated.addDays(1);
  EXPECT_FALSE(groupChat().isMutedAt(kUpdated));
  // The end is exclusive: at the end itself the chat is no longer muted, one millisecond earlier
  // it still is.
  EXPECT_FALSE(groupChat().withMutedUntil(end).isMutedAt(end));
  EXPECT_TRUE(groupChat().withMutedUntil(end).isMutedAt(end.addMSecs(-1)));
  EXPECT_TRUE(groupChat().withMutedUntil(mutedForever()).isMutedAt(QDateTime(QDate(9999, 12, 30), QTime(), Qt::UTC)));
}

}  // namespace
}  // namespace talvio
