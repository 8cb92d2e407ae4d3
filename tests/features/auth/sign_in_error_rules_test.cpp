/*
 * Feeds hand-built ApiError values to signInOutcomeFor and compares the sign-in outcome it picks
 * from status, messages, code and limit. A table covers the rules and which of them wins when
 * several fit, with nullopt for an error that is no sign-in outcome. A separate test keeps
 * lock-outs from being taken for a wrong password, although they share the 400 and 401 statuses.
 */
#include "features/auth/data/sign_in_error_rules.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

struct RuleCase {
  // Printed when the row fails, since the loop would otherwise not tell which case broke.
  const char* name;
  ApiError error;
  std::optional<SignInOutcome> expected;
};

// An empty status stands for a request that got no answer. retryAfter has no parameter here, so a
// test that needs it sets it on the result.
ApiError errorOf(std::optional<int> status, QStringList messages = {}, std::optional<QString> code = {},
                 std::optional<qint64> limit = {}) {
  ApiError error;
  error.status = status;
  error.messages = std::move(messages);
  error.code = std::move(code);
  error.limit = limit;
  return error;
}

TEST(SignInErrorRules, EachRefusedAnswerGivesItsOutcomeInRuleOrder) {
  // For a device limit, the body's 2 beats the message's 7. Without a body limit, the first number
  // of each message is tried in turn: "0 left" is passed over and "only 4 allowed" gives 4. An
  // oversized first number drops its whole message, so the 6 behind it is ignored and the next
  // message gives 8. With no usable number the result is 3.
  const std::vector<RuleCase> cases{
      {"device limit with a number in the message", errorOf(409, {"Limit of 5 devices"}, "DEVICE_LIMIT"),
       SignInOutcome::deviceLimitReached(5)},
      {"device limit: a message whose first number is 0 is passed over",
       errorOf(409, {"0 left", "only 4 allowed"}, "DEVICE_LIMIT"), SignInOutcome::deviceLimitReached(4)},
      {"device limit without digits", errorOf(403, {"too many"}, "DEVICE_LIMIT"), SignInOutcome::deviceLimitReached(3)},
      {"device limit: the body's limit wins", errorOf(403, {"7"}, "DEVICE_LIMIT", 2),
       SignInOutcome::deviceLimitReached(2)},
      {"device limit: a first number too long for 64 bits is passed over",
       errorOf(403, {"99999999999999999999 then 6", "8"}, "DEVICE_LIMIT"), SignInOutcome::deviceLimitReached(8)},
      {"device limit code in lower case as a message", errorOf(500, {"  device_limit  "}),
       SignInOutcome::deviceLimitReached(3)},
      {"403 deactivated by word", errorOf(403, {"Account deactivated"}), SignInOutcome::deactivated()},
      {"deactivated wins over banned", errorOf(403, {"deactivated and banned"}), SignInOutcome::deactivated()},
      {"deactivated by code", errorOf(400, {}, "USER_DEACTIVATED"), SignInOutcome::deactivated()},
      {"401 banned by word", errorOf(401, {"You have been banned"}), SignInOutcome::suspended()},
      {"403 banned by code", errorOf(403, {}, "BANNED_USER"), SignInOutcome::suspended()},
      {"404 with a ban code is no outcome", errorOf(404, {}, "USER_BANNED"), std::nullopt},
      {"401 device id required is no outcome", errorOf(401, {}, "DEVICE_ID_REQUIRED"), std::nullopt},
      {"plain 400", errorOf(400), SignInOutcome::invalidCredentials()},
      {"plain 401", errorOf(401, {"Invalid phone number or password"}), SignInOutcome::invalidCredentials()},
      {"plain 403", errorOf(403, {"Forbidden"}), std::nullopt},
      {"no answer", errorOf(std::nullopt), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(signInOutcomeFor(c.error), c.expected) << c.name;
  }
}

// A lock-out is never a wrong password, whatever its status.
TEST(SignInErrorRules, ALockOutIsNeverInvalidCredentials) {
  // A plain 401 gives invalidCredentials in the table above, so the code has to be what turns this
  // one into no outcome.
  ApiError locked = errorOf(401, {"Too many failed sign-in attempts"}, "SIGN_IN_LOCKED");
  EXPECT_EQ(signInOutcomeFor(locked), std::nullopt);

  // This one has no code, and a plain 400 would be invalidCredentials; the 30-second wait set
  // below is what marks it as a lock-out.
  ApiError waiting = errorOf(400, {"slow down"});
  waiting.retryAfter = std::chrono::seconds(30);
  EXPECT_EQ(signInOutcomeFor(waiting), std::nullopt);
}

}  // namespace
}  // namespace talvio
