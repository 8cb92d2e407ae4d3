/*
 * Pins the JSON that the auth request and response types write and accept: the exact text of
 * bodies, which answers parse and which raise AuthFormatError, and how absent, null and false
 * fields differ. It also checks that printing a type that carries a password or token leaves the
 * secret out. No network is involved.
 */
#include "features/auth/data/auth_dtos.h"
#include "features/auth/domain/auth_json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using nlohmann::json;

TEST(AuthDtos, RequestBodiesAreWrittenWholeAndNeverPrinted) {
  const SignInRequestDto signIn{QStringLiteral("+85512345678"), QStringLiteral(" pass word "), true};
  // The text is compared whole, so key order is part of the check; a plain nlohmann::json would
  // sort password before phoneNumber. The spaces around the password must survive untrimmed.
  EXPECT_EQ(signIn.toJson().dump(), R"({"phoneNumber":"+85512345678","password":" pass word ","rememberMe":true})");
  EXPECT_EQ(CreateAccessRequestDto({"A", "B C", "+85512345678", "secret12"}).toJson().dump(),
            R"({"firstName":"A","lastName":"B C","phoneNumber":"+85512345678","password":"secret12"})");
  EXPECT_EQ(AccessRequestStatusQueryDto({"+85512345678", "x"}).toJson().dump(),
            R"({"phoneNumber":"+85512345678","password":"x"})");
  EXPECT_EQ(signIn.toString(), QStringLiteral("SignInRequestDto(<redacted>)"));
  EXPECT_EQ(ChangePasswordRequestDto({"a", "b"}).toString(), QStringLiteral("ChangePasswordRequestDto(<redacted>)"));
  EXPECT_EQ(DeleteAccountRequestDto{"a"}.toJson().dump(), R"({"password":"a"})");
}

struct ReadCase {
  const char* name;
  const char* body;
  bool readable;
};

TEST(AuthDtos, SessionAnswersAreReadStrictly) {
  // Top-level fields may be absent, and null counts as absent, but an object that is present must
  // be complete and correctly typed. An empty token passes because it is still a string; "yes" is
  // not converted to a bool.
  const std::vector<ReadCase> cases{
      {"empty object", "{}", true},
      {"user without name and banned", R"({"user":{"id":"u1"}})", true},
      {"user without id", R"({"user":{"name":"A"}})", false},
      {"user null counts as missing", R"({"user":null})", true},
      {"user not an object", R"({"user":"u1"})", false},
      {"session with an empty token",
       R"({"session":{"id":"s1","token":"","expiresAt":"2030-01-02T03:04:05.678Z","userId":"u1"}})", true},
      {"session with an unreadable expiry",
       R"({"session":{"id":"s1","token":"t","expiresAt":"tomorrow","userId":"u1"}})", false},
      {"session without userId", R"({"session":{"id":"s1","token":"t","expiresAt":"2030-01-01T00:00:00Z"}})", false},
      {"banned as a string", R"({"user":{"id":"u1","banned":"yes"}})", false},
      {"token as a number", R"({"token":5})", false},
  };
  for (const auto& c : cases) {
    bool read = true;
    // Just AuthFormatError counts as unreadable. A JSON library exception that escaped fromJson
    // would fail the test instead of passing as a refusal.
    try {
      AuthSessionResponseDto::fromJson(json::parse(c.body));
    } catch (const AuthFormatError&) {
      read = false;
    }
    EXPECT_EQ(read, c.readable) << c.name;
  }
  EXPECT_THROW(AuthSessionResponseDto::fromJson(json::array()), AuthFormatError);
}

TEST(AuthDtos, OptionalUserFieldsKeepTheirThreeStatesAndWriteOnlyWhatIsPresent) {
  // A missing name becomes empty and a missing banned becomes false, and both are written back. A
  // missing mustChangePassword stays nullopt and is left out, which keeps "not told" apart from an
  // explicit false.
  const auto user = ApiUserDto::fromJson({{"id", "u1"}});
  EXPECT_EQ(user.name, QString());
  EXPECT_FALSE(user.banned);
  EXPECT_EQ(user.mustChangePassword, std::nullopt);
  EXPECT_EQ(user.toJson().dump(), R"({"id":"u1","name":"","banned":false})");
  EXPECT_EQ(ApiUserDto::fromJson({{"id", "u1"}, {"mustChangePassword", false}}).mustChangePassword, false);

  // Here the flag is a plain yes or no: null reads as false.
  EXPECT_FALSE(UserMeDto::fromJson({{"id", "u1"}, {"mustChangePassword", nullptr}}).mustChangePassword);
  EXPECT_TRUE(UserMeDto::fromJson({{"id", "u1"}, {"mustChangePassword", true}}).mustChangePassword);
  EXPECT_EQ(UserMeDto({"u1", true}).toJson().dump(), R"({"id":"u1","mustChangePassword":true})");

  // The expiry is written in UTC with its milliseconds: 05:04:05.678 at +02:00 becomes
  // 03:04:05.678Z.
  const auto session = ApiSessionDto::fromJson(
      {{"id", "s1"}, {"token", "tok"}, {"expiresAt", "2030-01-02T05:04:05.678+02:00"}, {"userId", "u1"}});
  EXPECT_EQ(session.toJson().dump(),
            R"({"id":"s1","token":"tok","expiresAt":"2030-01-02T03:04:05.678Z","userId":"u1"})");
  // The comma is needed, since "tok" alone also occurs in the field name token and would match a
  // correctly redacted string.
  EXPECT_FALSE(session.toString().contains(QStringLiteral("tok,")));
  EXPECT_TRUE(session.toString().endsWith(QStringLiteral("token: <redacted>)")));
  const AuthSessionResponseDto answer{user, session, QStringLiteral("secret-token")};
  EXPECT_FALSE(answer.toString().contains(QStringLiteral("secret-token")));
}

}  // namespace
}  // namespace talvio
