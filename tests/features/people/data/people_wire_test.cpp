/*
 * Checks the way from backend JSON to the app's own values. Readers turn JSON into DTOs or raise
 * an error that names the field or the expected shape, and mapping functions then turn a DTO into
 * a Person or a Presence. Blank or unknown optional values are mostly smoothed over, while a
 * missing id or a value of the wrong type fails the whole record.
 */
#include "features/people/data/api/dto/public_user_dto.h"
#include "features/people/data/people_mapping.h"
#include "support/json_expectations.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

TEST(PeopleWireTest, DisplayNameFallsBackToTheUsername) {
  // Each part is trimmed and blank parts are skipped. The username counts only when both names are
  // blank, and with nothing at all the result is empty, not an error.
  EXPECT_EQ(fullName(QStringLiteral("  Ann "), std::nullopt, QStringLiteral("ann")), QStringLiteral("Ann"));
  EXPECT_EQ(fullName(QStringLiteral("Ann"), QStringLiteral(" Lee"), std::nullopt), QStringLiteral("Ann Lee"));
  EXPECT_EQ(fullName(QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" ann ")), QStringLiteral("ann"));
  EXPECT_EQ(fullName(QString(), std::nullopt, std::nullopt), QString());
}

TEST(PeopleWireTest, AccountStatusTable) {
  struct Case {
    std::optional<QString> status;
    std::optional<bool> banned;
    AccountStatus expected;
  };
  // Case and outer blanks in the status are ignored. "deleted" outranks the banned flag, the flag
  // outranks "active" or a missing status, and "Banned" suspends even when the flag is false. An
  // unknown word reads as active.
  const std::vector<Case> cases = {
      {QStringLiteral(" INACTIVE "), std::nullopt, AccountStatus::deactivated},
      {QStringLiteral("deleted"), true, AccountStatus::deleted},
      {std::nullopt, true, AccountStatus::suspended},
      {QStringLiteral("active"), true, AccountStatus::suspended},
      {QStringLiteral("Banned"), false, AccountStatus::suspended},
      {QStringLiteral("whatever"), false, AccountStatus::active},
      {std::nullopt, std::nullopt, AccountStatus::active},
  };
  for (const auto& c : cases) {
    // The arguments run flag first, status second, the reverse of the fields in Case.
    EXPECT_EQ(accountStatusOf(c.banned, c.status), c.expected) << c.status.value_or("-").toStdString();
  }
}

TEST(PeopleWireTest, PersonAndPresenceFromAPublicUser) {
  const auto dto = PublicUserDto::fromJson(parseJson(R"({
      "id": "u1", "firstName": null, "lastName": "Lee", "avatarUrl": "  ", "avatarThumbUrl": "https://t/1",
      "isOnline": true, "lastSeenAt": "2024-05-01T12:00:00+02:00", "status": "inactive"})"));
  EXPECT_EQ(dto.firstName, QString());
  // 12:00 at +02:00 is 10:00 in UTC.
  EXPECT_EQ(dto.lastSeenAt, QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
  // The avatar URL is blank, so the thumbnail takes its place, and the name is the last name
  // alone.
  EXPECT_EQ(personFromPublicUser(dto),
            (Person{"u1", "Lee", "", "", QStringLiteral("https://t/1"), AccountStatus::deactivated}));
  // The DTO keeps its last-seen time, but the presence drops it because the user is online.
  EXPECT_EQ(presenceFromPublicUser(dto), (Presence{"u1", true, std::nullopt}));
  EXPECT_EQ(PublicUserDto::fromJson(dto.toJson()), dto);
  EXPECT_FALSE(PublicUserDto::fromJson(parseJson(R"({"id":"u1"})")).isOnline);
  EXPECT_EQ(dto.toString(), QStringLiteral("PublicUserDto(u1)"));
}

TEST(PeopleWireTest, BadValuesFailTheWholeRecord) {
  // A time that is present but unreadable is an error, whether it is a number or text that is no
  // date; it is not treated as absent.
  EXPECT_TRUE(
      raisesFieldError([] { PublicUserDto::fromJson(parseJson(R"({"id":"u1","lastSeenAt":5})")); }, "lastSeenAt"));
  EXPECT_TRUE(
      raisesFieldError([] { PublicUserDto::fromJson(parseJson(R"({"id":"u1","lastSeenAt":"soon"})")); }, "lastSeenAt"));
  EXPECT_TRUE(raisesFieldError([] { PublicUserDto::fromJson(parseJson(R"({"firstName":"A"})")); }, "id"));
  // A bad value inside the profile is reported under its own key, without the "profile" prefix.
  EXPECT_TRUE(raisesFieldError([] { MeResponseDto::fromJson(parseJson(R"({"id":"me","profile":{"isOnline":"y"}})")); },
                               "isOnline"));
}

TEST(PeopleWireTest, MeIsAlwaysActive) {
  const auto me = MeResponseDto::fromJson(
      parseJson(R"({"id":"me","phoneNumber":"+85511111111","profile":{"firstName":"Me","jobTitle":"QA"}})"));
  EXPECT_EQ(personFromMe(me), (Person{"me", "Me", "+85511111111", "QA", std::nullopt, AccountStatus::active}));
  EXPECT_EQ(MeResponseDto::fromJson(me.toJson()), me);
  // A missing profile is accepted and gives an empty name.
  EXPECT_EQ(personFromMe(MeResponseDto::fromJson(parseJson(R"({"id":"me"})"))).name, QString());
}

TEST(PeopleWireTest, ListEnvelopes) {
  // A list may come bare or under "data". A null or missing "data" is refused, so a malformed
  // answer can't pass for an empty list.
  EXPECT_EQ(readUserList(parseJson(R"([{"id":"a"},{"id":"b"}])")).size(), 2);
  EXPECT_EQ(readUserList(parseJson(R"({"data":[{"id":"a"}]})")).size(), 1);
  EXPECT_TRUE(raisesFormatError([] { readUserList(parseJson(R"({"data":null})")); }, "expected a JSON list"));
  EXPECT_TRUE(raisesFormatError([] { readUserList(parseJson(R"({"users":[]})")); }, "expected a JSON list"));
  EXPECT_TRUE(raisesFormatError([] { readUserList(parseJson(R"(["a"])")); }, "expected a JSON object"));

  const auto page = readPeopleSearchPage(parseJson(R"({"data":[{"id":"a"}],"nextCursor":"n2"})"));
  EXPECT_EQ(page.nextCursor, QStringLiteral("n2"));
  // An empty cursor, or one that is not a string, counts as no further page.
  EXPECT_EQ(readPeopleSearchPage(parseJson(R"({"data":[],"nextCursor":""})")).nextCursor, std::nullopt);
  EXPECT_EQ(readPeopleSearchPage(parseJson(R"({"data":[],"nextCursor":3})")).nextCursor, std::nullopt);
  // A bare list is refused here, unlike in readUserList: the page has to be an object.
  EXPECT_TRUE(raisesFormatError([] { readPeopleSearchPage(parseJson("[]")); }, "expected a JSON object"));
}

}  // namespace
}  // namespace talvio
