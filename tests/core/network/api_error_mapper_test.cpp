/*
 * Checks the two steps from a failed HTTP answer to an application failure: status, headers and
 * JSON body are read into an ApiError, and ApiErrorMapper then picks an AppFailure from it. Both
 * steps run on plain values without a network. The current time is passed in as kNow, so waits
 * worked out from dates come out the same on each run. Most of the rules sit in tables whose rows
 * are checked one by one, with the row's name or input printed when it fails.
 */
#include "core/network/api_error.h"
#include "core/network/api_error_mapper.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <chrono>
#include <nlohmann/json.hpp>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Midnight UTC on Monday, 1 January 2024. The date headers below are measured from here, so
// 00:01:30 on that day means a wait of 90 s.
const QDateTime kNow(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc());

// Builds an ApiError as if it had just arrived at kNow. Header values are lists, because a header
// may occur more than once.
ApiError answer(int status, const json& body = nullptr, const HttpHeaderMap& headers = {}) {
  return ApiError::fromResponse(body, headers, status, kNow);
}

// ---- ApiError fields -------------------------------------------------------

TEST(ApiErrorTest, ReadsTheErrorBody) {
  // The number 3 in the message list is dropped, while the texts are kept with their blanks. The
  // limit 3.0 is accepted as the whole number 3.
  const auto error = answer(
      400, {{"message", {"PIN_LIMIT", 3, " second "}}, {"error", "Bad Request"}, {"code", "X_Y"}, {"limit", 3.0}});
  EXPECT_EQ(error.status, 400);
  EXPECT_EQ(error.messages, QStringList({"PIN_LIMIT", " second "}));
  EXPECT_EQ(error.error, QString("Bad Request"));
  EXPECT_EQ(error.code, QString("X_Y"));
  EXPECT_EQ(error.limit, 3);
  EXPECT_FALSE(error.cancelled);

  // A single text becomes a list of one, so later steps deal with one form.
  EXPECT_EQ(answer(400, {{"message", "one"}}).messages, QStringList({"one"}));
  // Empty texts count as absent, and a message that is neither text nor list gives no messages.
  const auto blank = answer(400, {{"error", ""}, {"code", ""}, {"message", 5}});
  EXPECT_FALSE(blank.error);
  EXPECT_FALSE(blank.code);
  EXPECT_TRUE(blank.messages.isEmpty());
}

TEST(ApiErrorTest, OnlyAnObjectBodyCounts) {
  // A bare text or an array may look like a code but is not read as one, so only the status is
  // left.
  for (const json& body : {json("PIN_LIMIT"), json::array({"PIN_LIMIT"}), json(nullptr)}) {
    const auto error = answer(500, body);
    EXPECT_EQ(error, ApiError{.status = 500}) << body.dump();
  }
}

TEST(ApiErrorTest, LimitIsAPositiveWholeNumber) {
  EXPECT_EQ(answer(413, {{"limit", 3}}).limit, 3);
  // Nothing is rounded or converted: 3.5, the text "3" and true leave the limit unset, as do zero
  // and negative numbers.
  for (const json& limit : {json(3.5), json(0), json(-2), json("3"), json(true)}) {
    EXPECT_FALSE(answer(413, {{"limit", limit}}).limit) << limit.dump();
  }
}

TEST(ApiErrorTest, FromHttpFailureWithoutAnswer) {
  // Neither error has a status. The flag alone separates a request that was cancelled from one
  // that got no answer.
  EXPECT_EQ(ApiError::fromHttpFailure({.cancelled = true}, kNow), ApiError{.cancelled = true});
  EXPECT_EQ(ApiError::fromHttpFailure({}, kNow), ApiError{});

  HttpFailure withAnswer;
  withAnswer.answer = HttpFailure::Answer{.status = 429,
                                          .body = std::make_shared<const json>(json{{"code", "SLOW_DOWN"}}),
                                          .headers = {{"retry-after", {"3"}}}};
  withAnswer.cancelled = true;  // an answer makes it a status, never a cancellation
  EXPECT_EQ(ApiError::fromHttpFailure(withAnswer, kNow),
            (ApiError{.status = 429, .code = "SLOW_DOWN", .retryAfter = seconds(3)}));
}

TEST(ApiErrorTest, TextFormLeavesOutMessagesAndErrorText) {
  EXPECT_EQ(ApiError{}.toString(), "ApiError(status: none)");
  EXPECT_EQ((ApiError{.cancelled = true}).toString(), "ApiError(status: none, cancelled)");
  EXPECT_EQ(answer(503, {{"code", "X_Y"}, {"message", "secret"}, {"error", "secret"}}).toString(),
            "ApiError(status: 503, code: X_Y)");
}

TEST(ApiErrorTest, CodesHasCodeAndMentions) {
  const auto error = answer(
      400,
      {{"code", "some code"}, {"message", {" pin_limit ", "not a code", "A__B", "9_X"}}, {"error", "Sign_In_Locked"}});
  // Candidates come in the order code, messages, error, all in upper case. Messages are trimmed
  // and must have the shape of a code: one with blanks, one with a doubled underscore and one
  // starting with a digit drop out. The code field skips that test, so SOME CODE stays.
  EXPECT_EQ(error.candidateCodes(), QStringList({"SOME CODE", "PIN_LIMIT", "SIGN_IN_LOCKED"}));
  EXPECT_TRUE(error.hasCode("sign_in_locked"));
  EXPECT_TRUE(error.hasCode("PIN_LIMIT"));
  EXPECT_TRUE(error.hasCode("Not A Code"));  // hasCode does not need the code shape
  EXPECT_FALSE(error.hasCode("PIN"));
  // mentions() looks for a part of a text and ignores case, so ME CO is found inside "some code".
  // hasCode() compares the whole text, which is why PIN fails above.
  EXPECT_TRUE(error.mentions("ME CO"));
  EXPECT_TRUE(error.mentions("NOT A"));
  EXPECT_FALSE(error.mentions("locked"));  // the error field is not searched

  // An error with blanks around it is no machine code for the candidates.
  EXPECT_TRUE(answer(400, {{"error", " PIN_LIMIT"}}).candidateCodes().isEmpty());
}

// ---- Retry-after -----------------------------------------------------------

struct RetryCase {
  const char* name;
  HttpHeaderMap headers;
  json body;
  // nullopt means that no usable wait was given. That differs from 0 ms, a wait that is already
  // over.
  std::optional<milliseconds> expected;
};

TEST(ApiErrorTest, RetryAfterForms) {
  // Sources are tried in the order retry-after, x-retry-after, retryAfterSeconds, retryAfter, and
  // the first usable one wins. A header takes whole seconds or one of three date forms, while the
  // body also takes fractions: 1.5 gives 1500 ms. A negative number is unusable and falls through,
  // but a date in the past gives zero. Results are cut to an hour, so 7200 s becomes 3600 s.
  const std::vector<RetryCase> cases = {
      {"delta seconds beat x-retry-after", {{"retry-after", {"120"}}, {"x-retry-after", {"5"}}}, {}, seconds(120)},
      {"only the first value counts", {{"retry-after", {"7", "9"}}}, {}, seconds(7)},
      {"trimmed", {{"retry-after", {" 15 "}}}, {}, seconds(15)},
      {"zero", {{"retry-after", {"0"}}}, {}, milliseconds(0)},
      {"negative falls through", {{"retry-after", {"-5"}}, {"x-retry-after", {"7"}}}, {}, seconds(7)},
      {"empty falls through", {{"retry-after", {"  "}}, {"x-retry-after", {"4"}}}, {}, seconds(4)},
      {"fraction is nothing", {{"retry-after", {"5.5"}}}, {}, std::nullopt},
      {"word is nothing", {{"retry-after", {"soon"}}}, {}, std::nullopt},
      {"word falls through", {{"retry-after", {"soon"}}, {"x-retry-after", {"3"}}}, {}, seconds(3)},
      {"IMF-fixdate", {{"retry-after", {"Mon, 01 Jan 2024 00:01:30 GMT"}}}, {}, seconds(90)},
      {"RFC 850", {{"retry-after", {"Monday, 01-Jan-24 00:02:00 GMT"}}}, {}, seconds(120)},
      {"asctime", {{"retry-after", {"Mon Jan  1 00:00:10 2024"}}}, {}, seconds(10)},
      {"asctime two-digit day, at most an hour",
       {{"retry-after", {"Thu Jan 11 00:00:00 2024"}}},
       {},
       std::chrono::hours(1)},
      {"past date is zero", {{"retry-after", {"Sun, 31 Dec 2023 23:00:00 GMT"}}}, {}, milliseconds(0)},
      {"RFC 850 far past is zero", {{"retry-after", {"Sunday, 06-Nov-94 08:49:37 GMT"}}}, {}, milliseconds(0)},
      {"impossible date", {{"retry-after", {"Mon, 32 Jan 2024 00:00:00 GMT"}}}, {}, std::nullopt},
      {"wrong zone", {{"retry-after", {"Mon, 01 Jan 2024 00:01:30 CET"}}}, {}, std::nullopt},
      {"garbage date falls through", {{"retry-after", {"Mon, 01 Foo 2024"}}, {"x-retry-after", {"2"}}}, {}, seconds(2)},
      {"huge number is an hour", {{"retry-after", {"99999999999999999999"}}}, {}, std::chrono::hours(1)},
      {"huge negative falls through",
       {{"retry-after", {"-99999999999999999999"}}, {"x-retry-after", {"4"}}},
       {},
       seconds(4)},
      {"two hours are cut to one", {{"retry-after", {"7200"}}}, {}, std::chrono::hours(1)},
      {"huge body value is an hour", {}, {{"retryAfterSeconds", 1e300}}, std::chrono::hours(1)},
      {"body seconds rounded to ms", {}, {{"retryAfterSeconds", 1.5}}, milliseconds(1500)},
      {"body seconds before retryAfter", {}, {{"retryAfterSeconds", 2}, {"retryAfter", 9}}, seconds(2)},
      {"unusable body seconds fall through", {}, {{"retryAfterSeconds", "3"}, {"retryAfter", 2.5}}, milliseconds(2500)},
      {"negative body value", {}, {{"retryAfter", -1}}, std::nullopt},
      {"header beats body", {{"x-retry-after", {"4"}}}, {{"retryAfterSeconds", 60}}, seconds(4)},
      {"nothing", {}, {{"message", "x"}}, std::nullopt},
  };
  // Two kinds of row guard against wrong arithmetic. A number of twenty digits does not fit a
  // 64-bit integer, yet must end at the hour limit or, when negative, fall through. The two-digit
  // year 94 must be read as 1994, since 2094 would give an hour instead of zero.
  for (const auto& c : cases) {
    EXPECT_EQ(answer(429, c.body, c.headers).retryAfter, c.expected) << c.name;
  }
}

TEST(ApiErrorTest, HttpDateKeepsMillisecondsOfNow) {
  // With the clock 250 ms past the second, a date ten seconds after midnight is 9750 ms away.
  // Cutting the clock to whole seconds would give 10000.
  const QDateTime now = kNow.addMSecs(250);
  EXPECT_EQ(ApiError::retryAfterFrom({{"retry-after", {"Mon, 01 Jan 2024 00:00:10 GMT"}}}, now), milliseconds(9750));
}

// ---- Mapping ---------------------------------------------------------------

struct MapCase {
  const char* name;
  // Held ready-made, so that a row can also describe a request that never got an answer and has no
  // status to build from.
  ApiError error;
  AppFailure expected;
};

TEST(ApiErrorMapperTest, MapsCodesBeforeStatuses) {
  // The rows fix the order of decisions. No answer gives network(), and so does 502, 503 or 504
  // without a code, even when a message says PIN_LIMIT. A sign-in lock goes before the code table
  // and holds for 400, 403 and 423 alike. Then the first candidate found in the table wins:
  // OTHER_CODE and X_Y are passed over for PLATFORM_INVALID. The status decides last, and a status
  // without a rule becomes unknown with the error's text form.
  const std::vector<MapCase> cases = {
      {"no answer", ApiError{}, AppFailure::network()},
      {"cancelled", ApiError{.cancelled = true}, AppFailure::network()},
      {"502 without code", answer(502, {{"message", "PIN_LIMIT"}}), AppFailure::network()},
      {"503 without code", answer(503), AppFailure::network()},
      {"504 without code", answer(504, "gateway"), AppFailure::network()},
      {"503 with table code", answer(503, {{"code", "DEVICE_ID_REQUIRED"}}), AppFailure::unknown("DEVICE_ID_REQUIRED")},
      {"503 with other code", answer(503, {{"code", "MAINTENANCE_MODE"}}),
       AppFailure::unknown("ApiError(status: 503, code: MAINTENANCE_MODE)")},
      {"PIN_LIMIT in message list", answer(400, {{"message", {"PIN_LIMIT"}}}),
       AppFailure::validation("pin", "too_many")},
      {"pin_limit message trimmed", answer(400, {{"message", "pin_limit "}}),
       AppFailure::validation("pin", "too_many")},
      {"lower-case code", answer(403, {{"code", "pin_admins_only"}}), AppFailure::forbidden()},
      {"code before messages", answer(400, {{"code", "PIN_ADMINS_ONLY"}, {"message", {"PIN_LIMIT"}}}),
       AppFailure::forbidden()},
      {"first table candidate wins", answer(400, {{"code", "OTHER_CODE"}, {"message", {"X_Y", "PLATFORM_INVALID"}}}),
       AppFailure::unknown("PLATFORM_INVALID")},
      {"code in error", answer(409, {{"error", "FORWARD_NOT_ALLOWED"}}),
       AppFailure::validation("messageIds", "not_forwardable")},
      {"members", answer(403, {{"code", "ADD_MEMBERS_ADMINS_ONLY"}}), AppFailure::validation("members", "admins_only")},
      {"reaction", answer(400, {{"code", "REACTION_NOT_ALLOWED"}}), AppFailure::validation("emoji", "invalid")},
      {"access requests", answer(403, {{"code", "ACCESS_REQUESTS_DISABLED"}}), AppFailure::forbidden()},
      {"password change on 401", answer(401, {{"code", "PASSWORD_CHANGE_REQUIRED"}}), AppFailure::sessionRevoked()},
      {"password change on 403", answer(403, {{"message", "PASSWORD_CHANGE_REQUIRED"}}), AppFailure::sessionRevoked()},
      {"sign-in locked on 423", answer(423, {{"error", "SIGN_IN_LOCKED"}}, {{"retry-after", {"30"}}}),
       AppFailure::rateLimited(seconds(30))},
      {"sign-in locked on 403", answer(403, {{"code", "sign_in_locked"}, {"retryAfterSeconds", 2.5}}),
       AppFailure::rateLimited(milliseconds(2500))},
      {"sign-in locked before the table", answer(400, {{"code", "PIN_LIMIT"}, {"message", "SIGN_IN_LOCKED"}}),
       AppFailure::rateLimited()},
      {"401", answer(401), AppFailure::sessionRevoked()},
      {"403", answer(403, {{"message", "Forbidden resource"}}), AppFailure::forbidden()},
      {"404", answer(404), AppFailure::notFound()},
      {"409", answer(409), AppFailure::conflict()},
      {"413 ignores limit", answer(413, {{"limit", 5}}), AppFailure::fileTooLarge(104857600)},
      {"429 without wait", answer(429), AppFailure::rateLimited()},
      {"429 with wait", answer(429, {}, {{"retry-after", {"8"}}}), AppFailure::rateLimited(seconds(8))},
      {"422 validation", answer(422, {{"message", {"title must not be empty"}}}),
       AppFailure::validation("title", "required")},
      {"500", answer(500, {{"message", "boom"}}), AppFailure::unknown("ApiError(status: 500)")},
      {"418", answer(418), AppFailure::unknown("ApiError(status: 418)")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ApiErrorMapper::map(c.error), c.expected)
        << c.name << ": " << ApiErrorMapper::map(c.error).toString().toStdString();
  }
}

struct ValidationCase {
  // May be a text, a list or null. Null stands for a body without a message field.
  json message;
  const char* field;
  const char* reason;
};

TEST(ApiErrorMapperTest, ValidationOfSentences) {
  // Field and reason are found separately. The field is taken from the start of the sentence,
  // after "each value in" if present, and letter case matters there. The reason ignores case, so
  // "body Must Not Be Empty" is still required although its field falls back to request. A wording
  // without a known reason gives invalid, and in a list the first sentence supplies both parts.
  const std::vector<ValidationCase> cases = {
      {"phone must be longer than or equal to 8 characters", "phone", "too_short"},
      {"each value in memberIds must be a UUID", "memberIds", "invalid"},
      {"Name is required", "request", "required"},
      {"title must be shorter than or equal to 100 characters", "title", "too_long"},
      {"items.0.name should not be empty", "items.0.name", "required"},
      {"  email must be an email  ", "email", "invalid"},
      {"_meta cannot be changed", "_meta", "invalid"},
      {"avatarUrl has an invalid form", "avatarUrl", "invalid"},
      {"status isolated", "request", "invalid"},  // "is" only as a whole word
      {"phone must-not", "phone", "invalid"},
      {"each value in tags.list should not be empty", "tags.list", "required"},
      {"Each value in tags must be a string", "request", "invalid"},
      {"body Must Not Be Empty", "request", "required"},
      {json::array({"a must not be empty", "b must be longer than or equal to 2"}), "a", "required"},
      {json::array(), "request", "invalid"},
      {nullptr, "request", "invalid"},
  };
  for (const auto& c : cases) {
    // A null message becomes an empty object, so the row tests a missing field and not a field
    // holding null.
    const auto error = answer(400, c.message.is_null() ? json::object() : json{{"message", c.message}});
    EXPECT_EQ(ApiErrorMapper::validationOf(error), AppFailure::validation(c.field, c.reason))
        << c.message.dump() << " gave " << ApiErrorMapper::validationOf(error).toString().toStdString();
  }
}

}  // namespace
}  // namespace talvio
