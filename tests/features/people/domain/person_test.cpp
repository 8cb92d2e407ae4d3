/*
 * Pins down the people value types: the exact JSON they write, what their readers accept or
 * refuse, their text forms and equality, and how a typed query matches a phone number or a name.
 * Most cases start from the person built by ann() and derive changed copies through the with...
 * methods. Expected values are spelled out as literal text, so a change in stored form shows up
 * here.
 */
#include "features/people/domain/people_search_page.h"
#include "features/people/domain/person.h"
#include "features/people/domain/person_query.h"
#include "features/people/domain/person_ref.h"
#include "features/people/domain/presence.h"
#include "support/json_expectations.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

Person ann() { return Person{"u1", "Ann Lee", "+85512345678", "Designer", std::nullopt, AccountStatus::active}; }

TEST(PersonTest, JsonRoundTripsAndLeavesOutAnAbsentAvatar) {
  const Person withoutAvatar = ann();
  const Json written = withoutAvatar.toJson();
  // Comparing the text also fixes the order of the keys, and shows that an absent avatar writes no
  // key at all, not a null.
  EXPECT_EQ(written.dump(),
            R"({"id":"u1","name":"Ann Lee","phone":"+85512345678","jobTitle":"Designer","accountStatus":"active"})");
  EXPECT_EQ(Person::fromJson(Json::parse(written.dump())), withoutAvatar);

  const Person full = ann().withAvatarUrl(QStringLiteral("https://a/1.png")).withAccountStatus(AccountStatus::deleted);
  EXPECT_EQ(Person::fromJson(full.toJson()), full);
  // The with... calls change only their own field; the rest is carried over.
  EXPECT_EQ(full.name, withoutAvatar.name);
}

TEST(PersonTest, ReaderDefaultsTheStatusAndRefusesWhatItCannotRead) {
  // A missing status and a null one both read as active, so records without the key still load.
  EXPECT_EQ(Person::fromJson(parseJson(R"({"id":"u1","name":"","phone":"","jobTitle":""})")).accountStatus,
            AccountStatus::active);
  EXPECT_EQ(Person::fromJson(parseJson(R"({"id":"u1","name":"","phone":"","jobTitle":"","accountStatus":null})"))
                .accountStatus,
            AccountStatus::active);
  // Unlike the mapping from backend data, this reader takes only its own status words; "banned"
  // raises an error instead of becoming suspended.
  EXPECT_TRUE(raisesFieldError(
      [] { Person::fromJson(parseJson(R"({"id":"u1","name":"","phone":"","jobTitle":"","accountStatus":"banned"})")); },
      "accountStatus"));
  // An empty phone is fine, but a missing key is not.
  EXPECT_TRUE(raisesFieldError([] { Person::fromJson(parseJson(R"({"id":"u1","name":"","jobTitle":""})")); }, "phone"));
  EXPECT_TRUE(
      raisesFieldError([] { Person::fromJson(parseJson(R"({"id":7,"name":"","phone":"","jobTitle":""})")); }, "id"));
  // With no object there is no field to name, so the error carries "?".
  EXPECT_TRUE(raisesFieldError([] { Person::fromJson(parseJson("[]")); }, "?"));
}

TEST(PersonTest, TextFormsCarryTheIdAlone) {
  // Name and phone stay out of the text form, so printing a person shows no personal details
  // beyond the id.
  EXPECT_EQ(ann().toString(), QStringLiteral("Person(id: u1)"));
  EXPECT_EQ(toString(AccountStatus::deactivated), QStringLiteral("AccountStatus.deactivated"));
  EXPECT_EQ(PersonRef({"u2", "Bo"}).toString(), QStringLiteral("PersonRef(id: u2)"));
}

TEST(PersonRefTest, BothKeysAreRequiredStrings) {
  // An empty name is valid and survives the round trip; a missing or null value is refused.
  const PersonRef ref{"u2", ""};
  EXPECT_EQ(PersonRef::fromJson(ref.toJson()), ref);
  EXPECT_TRUE(raisesFieldError([] { PersonRef::fromJson(parseJson(R"({"id":"u2"})")); }, "name"));
  EXPECT_TRUE(raisesFieldError([] { PersonRef::fromJson(parseJson(R"({"id":null,"name":"x"})")); }, "id"));
}

TEST(PresenceTest, WritesLastSeenOnlyWhenKnown) {
  EXPECT_EQ(Presence({"u1", true, std::nullopt}).toJson().dump(), R"({"userId":"u1","isOnline":true})");
  const QDateTime seen(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
  // The time is written in UTC with milliseconds and a closing Z.
  EXPECT_EQ(Presence({"u1", false, seen}).toJson().dump(),
            R"({"userId":"u1","isOnline":false,"lastSeenAt":"2024-05-01T10:00:00.000Z"})");
}

TEST(PeopleSearchPageTest, OrderOfPeopleMatters) {
  // Both people share the id u1 and differ in name alone, so the comparison has to look at more
  // than ids.
  const Person bo = ann().withName(QStringLiteral("Bo"));
  EXPECT_NE((PeopleSearchPage{{ann(), bo}, std::nullopt}), (PeopleSearchPage{{bo, ann()}, std::nullopt}));
  EXPECT_EQ((PeopleSearchPage{{ann(), bo}, QStringLiteral("c")}), (PeopleSearchPage{{ann(), bo}, QStringLiteral("c")}));
}

TEST(PersonQueryTest, PhoneMatchingReadsKhmerDigitsAndInternationalPrefixes) {
  // U+17E0 to U+17E9 are the Khmer digits 0 to 9; other characters pass through unchanged.
  EXPECT_EQ(latinDigits(QStringLiteral("\u17E0\u17E1\u17E9 a")), QStringLiteral("019 a"));
  const Person person = ann();
  // The stored +85512345678 also reads as 012345678. So 345 matches inside the number, 012 matches
  // the national form and +85512 the international one, and the Khmer digits are read as 345
  // first.
  for (const QString& query :
       {QStringLiteral("345"), QStringLiteral("\u17E3\u17E4\u17E5"), QStringLiteral("012"), QStringLiteral("+85512")}) {
    EXPECT_TRUE(personPhoneMatches(person, query)) << query.toStdString();
  }
  // A query without digits matches no phone. That includes the empty one, which does match every
  // name.
  for (const QString& query : {QStringLiteral("999"), QStringLiteral("ann"), QString()}) {
    EXPECT_FALSE(personPhoneMatches(person, query)) << query.toStdString();
  }
  EXPECT_EQ(personPhoneMatches(person, QStringLiteral("\u17E1\u17E2")),
            personPhoneMatches(person, QStringLiteral("12")));
  // A number stored with blanks still matches the national digits typed.
  EXPECT_TRUE(personPhoneMatches(person.withPhone(QStringLiteral("+855 12 345 678")), QStringLiteral("012345678")));
}

TEST(PersonQueryTest, NameMatchesEveryTermInAnyOrder) {
  const Person person = ann().withName(QStringLiteral("Zoë Martín"));
  // Case and accents are ignored, so "martin zoe" finds "Zoë Martín".
  EXPECT_TRUE(personNameMatches(person, QStringLiteral("martin zoe")));
  EXPECT_TRUE(personNameMatches(person, QString()));
  // Each term has to match: "zoe" does, but "x" is nowhere in the name.
  EXPECT_FALSE(personNameMatches(person, QStringLiteral("zoe x")));
}

}  // namespace
}  // namespace talvio
