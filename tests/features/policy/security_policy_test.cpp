/*
 * Fixes the rules for reading a policy and for choosing the app lock delay. Backend replies are
 * read leniently: values may be strings or numbers, fields may be wrapped in an object, and
 * unusable values are passed over. The cached form is strict and throws when a required field is
 * missing or has the wrong type. Replies give the auto-lock limit in minutes, while the policy
 * holds its delays in seconds.
 */
#include "features/policy/domain/duration_seconds_converter.h"
#include "features/policy/domain/policy_parsing.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using nlohmann::json;
using std::chrono::seconds;
using Options = QList<SecurityPolicy::Duration>;

SecurityPolicy read(const char* text, const SecurityPolicy& fallback = SecurityPolicy::defaults()) {
  return PolicyParsing::policy(json::parse(text), fallback);
}

TEST(PolicyParsing, ReadsLenientlyOverTheFallback) {
  EXPECT_FALSE(read(R"({"data":{"requireAppLock":"false"}})").appLockRequired);
  EXPECT_FALSE(read(R"({"policy":{"appLockRequired":0}})").appLockRequired);

  // Five minutes are 300 seconds, so the options up to and including 300 stay. The default of 60
  // is among them and is kept.
  const auto five = read(R"({"maxAutoLockMinutes":"5"})");
  EXPECT_EQ(five.autoLockOptions, (Options{seconds(0), seconds(60), seconds(300)}));
  EXPECT_EQ(five.defaultAutoLock, seconds(60));
  // A limit of 0 leaves locking at once as the sole option, and the default delay has to follow it
  // down to 0.
  const auto zero = read(R"({"maxAutoLockMinutes":0})");
  EXPECT_EQ(zero.autoLockOptions, Options{seconds(0)});
  EXPECT_EQ(zero.defaultAutoLock, seconds(0));
  EXPECT_EQ(read(R"({"maxAutoLockMinutes":2.0})").autoLockOptions, (Options{seconds(0), seconds(60)}));
  // 2.0 above counts as 2 minutes, but 2.5 is not a whole number and is passed over, so the other
  // field name decides with its 0.
  EXPECT_EQ(read(R"({"maxAutoLockMinutes":2.5,"autoLockMaxMinutes":0})").autoLockOptions, Options{seconds(0)});

  SecurityPolicy fallback;
  fallback.maxDevicesPerPerson = 7;
  fallback.newDeviceApprovalRequired = true;
  fallback.autoLockOptions = {seconds(0), seconds(300)};
  const auto only = read(R"({"requireAppLock":true,"devicesPerPerson":0,"allowBiometricUnlock":"TRUE"})", fallback);
  // A limit of 0 devices is not usable, so the fallback's 7 stays.
  EXPECT_EQ(only.maxDevicesPerPerson, 7);
  // Not everything is taken from the fallback: this is true there, the reply does not name it, and
  // it reads false.
  EXPECT_FALSE(only.newDeviceApprovalRequired);
  EXPECT_TRUE(only.biometricsAllowed);  // "TRUE" is not a usable boolean
  // The default delay has to be one of the options, here 0 and 300.
  EXPECT_EQ(only.defaultAutoLock, seconds(300));
  EXPECT_EQ(read(R"({"devicesPerPerson":" 5 "})").maxDevicesPerPerson, 5);
  EXPECT_TRUE(read(R"({"hideMessagePreviews":true})").hideMessagePreviews);
}

TEST(PolicyParsing, RepliesWithoutKnownFieldsAreFormatErrors) {
  EXPECT_THROW(read("[]"), PolicyFormatError);
  // Caught by hand because EXPECT_THROW does not look at the message. Here "data" stands beside
  // other keys and its known field does not count, unlike the lone wrapper read above. The keys
  // are listed in sorted order, not as they were sent.
  try {
    read(R"({"data":{"requireAppLock":true},"a":1,"b":2})");
    FAIL() << "read a reply without known fields";
  } catch (const PolicyFormatError& error) {
    EXPECT_STREQ(error.what(), "policy: no known fields (keys: (a, b, data))");
  }
  EXPECT_THROW(read("{}"), PolicyFormatError);
}

TEST(PolicyParsing, AccessRequestReplies) {
  // The answer may be a bare boolean, an "enabled" field or a wrapped "allowAccessRequests", and 0
  // and "false" both count as no.
  EXPECT_FALSE(PolicyParsing::accessRequestsEnabled(json(false)));
  EXPECT_FALSE(PolicyParsing::accessRequestsEnabled(json::parse(R"({"enabled":0})")));
  EXPECT_FALSE(PolicyParsing::accessRequestsEnabled(json::parse(R"({"data":{"allowAccessRequests":"false"}})")));
  EXPECT_THROW(PolicyParsing::accessRequestsEnabled(json::parse(R"({"open":true})")), PolicyFormatError);
}

TEST(SecurityPolicy, CachedFormRoundTripsAndIsStrict) {
  SecurityPolicy policy;
  policy.hideMessagePreviews = true;
  policy.autoLockOptions = {seconds(0), seconds(60)};
  EXPECT_EQ(SecurityPolicy::fromJson(policy.toJson()), policy);
  auto withoutPreviews = SecurityPolicy::defaults().toJson();
  // This field may be missing from a cached policy and then takes its default, unlike the keys in
  // the loop below.
  withoutPreviews.erase("hideMessagePreviews");
  EXPECT_EQ(SecurityPolicy::fromJson(withoutPreviews), SecurityPolicy::defaults());
  auto fractional = SecurityPolicy::defaults().toJson();
  // Fractions of a second are cut off, not rounded: 60.7 reads as 60, and 1500 ms is written as 1.
  fractional["defaultAutoLock"] = 60.7;
  EXPECT_EQ(SecurityPolicy::fromJson(fractional).defaultAutoLock, seconds(60));
  for (const char* key : {"appLockRequired", "autoLockOptions", "maxDevicesPerPerson"}) {
    auto missing = SecurityPolicy::defaults().toJson();
    missing.erase(key);
    EXPECT_THROW(SecurityPolicy::fromJson(missing), std::invalid_argument) << key;
  }
  auto wrongType = SecurityPolicy::defaults().toJson();
  // The string "true" is refused here, although a backend reply may give a boolean as text.
  wrongType["biometricsAllowed"] = "true";
  EXPECT_THROW(SecurityPolicy::fromJson(wrongType), std::invalid_argument);
  EXPECT_EQ(DurationSecondsConverter::toJson(std::chrono::milliseconds(1500)), json(1));
}

TEST(SecurityPolicyAppLock, EffectiveDelayFollowsTheOptions) {
  SecurityPolicy policy;
  policy.autoLockOptions = {seconds(0), seconds(60)};
  using SecurityPolicyAppLock::effectiveAutoLock;
  // A chosen delay comes down to the longest option that does not exceed it: 300 becomes 60, and
  // 30 becomes 0.
  EXPECT_EQ(effectiveAutoLock(policy, seconds(300)), seconds(60));
  EXPECT_EQ(effectiveAutoLock(policy, seconds(30)), seconds(0));
  EXPECT_EQ(effectiveAutoLock(policy, seconds(60)), seconds(60));
  EXPECT_EQ(effectiveAutoLock(policy, std::nullopt), seconds(60));
  policy.autoLockOptions = {seconds(60), seconds(300)};
  // No option is as short as 30 seconds, so the result is 0, to lock at once, even though 0 is not
  // on offer.
  EXPECT_EQ(effectiveAutoLock(policy, seconds(30)), seconds(0));
  policy.defaultAutoLock = seconds(10);
  // Without a choice the policy's default applies, but 10 is not among the options, and the
  // longest one, 300, is taken.
  EXPECT_EQ(effectiveAutoLock(policy, std::nullopt), seconds(300));
}

}  // namespace
}  // namespace talvio
