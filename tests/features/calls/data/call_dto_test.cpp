/*
 * Checks how call and join JSON is turned into DTOs: which fields are required, which are
 * forgiven, and what is trimmed. The tests start from one valid call object, change single fields
 * through a callback, and parse the result. Bad required fields must raise a format error that
 * names the key, while a bad optional field falls back to a default, an unknown value or nothing.
 * The join tests nest the same call object, so they cover the order of checks across both levels.
 */
#include "features/calls/data/api/dto/call_dto.h"
#include "support/json_expectations.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

Json call(const std::function<void(Json&)>& change = {}) {
  Json json = parseJson(R"({"id":" c1 ","chatId":"chat","callerId":"u1","calleeId":"u2","status":"RINGING"})");
  if (change) change(json);
  return json;
}

TEST(CallDtoTest, ReadsAndTrimsIds) {
  const CallDto dto = CallDto::fromJson(call());
  EXPECT_EQ(dto.id, QStringLiteral("c1"));
  EXPECT_EQ(dto.kind, CallMedia::voice);
  EXPECT_EQ(dto.status, CallStatusDto::ringing);
  EXPECT_EQ(dto.outcome, std::nullopt);
  EXPECT_EQ(dto.toString(), QStringLiteral("CallDto(c1, ringing, -)"));
  EXPECT_EQ(dto.duration(), std::nullopt);
}

TEST(CallDtoTest, BadFieldsRaiseAFormatErrorNamedByTheKey) {
  struct Case {
    std::function<void(Json&)> spoil;
    const char* key;
  };
  // The last case spoils both id and status and expects "id", so it also pins that id is checked
  // before status.
  const std::vector<Case> cases = {
      {[](Json& j) { j["id"] = "   "; }, "id"},
      {[](Json& j) { j.erase("chatId"); }, "chatId"},
      {[](Json& j) { j["callerId"] = 5; }, "callerId"},
      {[](Json& j) { j["calleeId"] = nullptr; }, "calleeId"},
      {[](Json& j) { j["status"] = "ringing"; }, "status"},
      {[](Json& j) { j.erase("status"); }, "status"},
      {[](Json& j) {
         j["id"] = "";
         j["status"] = "x";
       },
       "id"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(raisesFormatError([&] { CallDto::fromJson(call(c.spoil)); }, c.key)) << c.key;
  }
}

TEST(CallDtoTest, KindOutcomeAndTimesAreLenient) {
  const CallDto dto = CallDto::fromJson(call([](Json& j) {
    j["kind"] = " video ";
    j["outcome"] = "completed";
    // A number where a time belongs reads as no time instead of raising.
    j["createdAt"] = 5;
    j["acceptedAt"] = "2024-05-01T10:00:10Z";
    // The end lies ten seconds before the acceptance, so the raw difference is -10 s and the
    // duration must be held at zero.
    j["endedAt"] = "2024-05-01T10:00:00Z";
  }));
  EXPECT_EQ(dto.kind, CallMedia::video);
  EXPECT_EQ(dto.outcome, CallOutcomeDto::unknown);
  // Outcome names are case-sensitive: "completed" becomes unknown and counts as missed, while
  // "COMPLETED" below counts as answered.
  EXPECT_EQ(resultOf(*dto.outcome), CallResult::missed);
  EXPECT_EQ(dto.createdAt, std::nullopt);
  EXPECT_EQ(dto.duration(), std::chrono::milliseconds(0));
  EXPECT_EQ(resultOf(CallDto::fromJson(call([](Json& j) { j["outcome"] = "COMPLETED"; })).outcome.value()),
            CallResult::answered);
  EXPECT_EQ(CallDto::fromJson(call([](Json& j) { j["kind"] = "VOICE"; })).kind, CallMedia::voice);
}

TEST(CallDtoTest, ATimeWithoutAZoneIsUtc) {
  const CallDto dto = CallDto::fromJson(call([](Json& j) { j["createdAt"] = "2026-05-01T10:00:00"; }));
  ASSERT_TRUE(dto.createdAt);
  EXPECT_EQ(*dto.createdAt, QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC));
}

TEST(CallJoinDtoTest, KeepsTheTokenAsSentAndHidesIt) {
  Json json{{"call", call()}, {"livekitUrl", "wss://media.example/ "}, {"token", "  secret"}};
  const CallJoinDto join = CallJoinDto::fromJson(json);
  EXPECT_EQ(join.livekitUrl, QStringLiteral("wss://media.example/"));
  EXPECT_EQ(join.token, QStringLiteral("  secret"));
  EXPECT_FALSE(join.toString().contains(QStringLiteral("secret")));
  json["token"] = "";
  EXPECT_TRUE(raisesFormatError([&] { CallJoinDto::fromJson(json); }, "token"));
  // The token is still empty here, yet the error must name "call", so the call is read before the
  // token.
  json["call"] = "c1";
  EXPECT_TRUE(raisesFormatError([&] { CallJoinDto::fromJson(json); }, "call"));
}

}  // namespace
}  // namespace talvio
