/*
 * Checks the value types of the auth feature: their JSON, their text, their equality and the way
 * server answers become access requests. Stored forms are strict, so a missing or mistyped member
 * mostly ends in AuthFormatError, while AccessRequestParsing accepts several spellings and
 * envelopes. The JSON checks compare dumped text, which makes the order of members part of what is
 * tested. The two sample builders give each test a fresh value to alter.
 */
#include "features/auth/data/access_request_parsing.h"
#include "features/auth/domain/access_request.h"
#include "features/auth/domain/auth_json.h"
#include "features/auth/domain/session.h"
#include "features/auth/domain/session_event.h"
#include "features/auth/domain/sign_in_outcome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using nlohmann::json;

// The 678 ms are there to show that the expiry keeps its milliseconds through JSON.
Session sampleSession() {
  return Session{QStringLiteral("u1"), QStringLiteral("s1"), QStringLiteral("tok-secret"), QString(),
                 QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5, 678), Qt::UTC)};
}

// Leaves status, rejectionReason and reviewedAt at their defaults, so a test sets just the ones it
// is about.
AccessRequest sampleRequest() {
  AccessRequest request;
  request.id = QStringLiteral("ar-1");
  request.name = QStringLiteral("Sok Dara");
  request.phone = QStringLiteral("+85512345678");
  request.requestedAt = QDateTime(QDate(2030, 1, 1), QTime(8, 0), Qt::UTC);
  return request;
}

TEST(Session, RoundTripsItsJsonAndKeepsTokensOutOfItsText) {
  const Session session = sampleSession();
  // The members stand in the order userId, deviceId, accessToken, which is not alphabetical, so
  // toJson has to keep the order of writing.
  EXPECT_EQ(
      session.toJson().dump(),
      R"({"userId":"u1","deviceId":"s1","accessToken":"tok-secret","refreshToken":"","expiresAt":"2030-01-02T03:04:05.678Z"})");
  // Parsing into plain json sorts the keys, so this also shows that reading does not depend on
  // their order.
  EXPECT_EQ(Session::fromJson(json::parse(session.toJson().dump())), session);
  EXPECT_EQ(
      session.toString(),
      QStringLiteral("Session(userId: u1, deviceId: s1, expiresAt: 2030-01-02T03:04:05.678Z, tokens: <redacted>)"));

  json withoutRefresh = json::parse(session.toJson().dump());
  // A stored session without this member is refused, not filled in with a default.
  withoutRefresh.erase("refreshToken");
  EXPECT_THROW(Session::fromJson(withoutRefresh), AuthFormatError);
  json numberToken = json::parse(session.toJson().dump());
  // A number is not converted to a string.
  numberToken["accessToken"] = 5;
  EXPECT_THROW(Session::fromJson(numberToken), AuthFormatError);
}

TEST(SignInOutcome, WritesTheVariantUnderOutcomeAfterItsFields) {
  // Without a reason the member is left out, not written as null.
  EXPECT_EQ(SignInOutcome::requestRejected(std::nullopt).toJson().dump(), R"({"outcome":"request_rejected"})");
  EXPECT_EQ(SignInOutcome::requestRejected(QStringLiteral("no")).toJson().dump(),
            R"({"reason":"no","outcome":"request_rejected"})");
  EXPECT_EQ(SignInOutcome::deviceLimitReached(4).toJson().dump(),
            R"({"maxDevices":4,"outcome":"device_limit_reached"})");
  EXPECT_EQ(SignInOutcome::deviceLimitReached(4).toString(),
            QStringLiteral("SignInOutcome.deviceLimitReached(maxDevices: 4)"));
  // This outcome carries a whole session, so its text could leak the token if it printed the
  // fields as they are.
  EXPECT_FALSE(SignInOutcome::signedIn(sampleSession()).toString().contains(QStringLiteral("tok-secret")));
  EXPECT_EQ(SignInOutcome::suspended(), SignInOutcome::suspended());
  EXPECT_NE(SignInOutcome::suspended(), SignInOutcome::deactivated());
}

TEST(SessionEvent, FormsAndEquality) {
  EXPECT_EQ(SessionEvent::signedOutRemotely(SignedOutBy::anotherDevice).toJson().dump(),
            R"({"by":"another_device","event":"signed_out_remotely"})");
  EXPECT_EQ(SessionEvent::signedOutRemotely(SignedOutBy::inactivity).toString(),
            QStringLiteral("SessionEvent.signedOutRemotely(by: SignedOutBy.inactivity)"));
  EXPECT_EQ(SessionEvent::deactivated(), SessionEvent::deactivated());
  // The same event with a different cause is a different value, so equality has to compare the
  // fields and not just the kind.
  EXPECT_NE(SessionEvent::signedOutRemotely(SignedOutBy::unknown),
            SessionEvent::signedOutRemotely(SignedOutBy::inactivity));
  EXPECT_EQ(SessionEvent::passwordResetByAdmin().toJson().dump(), R"({"event":"password_reset_by_admin"})");
}

TEST(AccessRequest, StoredFormRoundTripsAndRefusesUnknownStatus) {
  AccessRequest request = sampleRequest();
  request.status = AccessRequestStatus::rejected;
  request.rejectionReason = QStringLiteral("Unknown person");
  EXPECT_EQ(AccessRequest::fromJson(json::parse(request.toJson().dump())), request);

  // A stored request without a status reads as pending, but a status that is present and unknown
  // is an error. Falling back to pending there would hide damaged data.
  json stored = json::parse(sampleRequest().toJson().dump());
  stored.erase("status");
  EXPECT_EQ(AccessRequest::fromJson(stored).status, AccessRequestStatus::pending);
  stored["status"] = "maybe";
  EXPECT_THROW(AccessRequest::fromJson(stored), AuthFormatError);
}

TEST(AccessRequestParsing, StatusAnswersAreReadLeniently) {
  const AccessRequest previous = sampleRequest().withStatus(AccessRequestStatus::pending);

  // The answer is found under data, the status under state, and "  Accepted " is trimmed and
  // lowercased before it is matched to approved.
  const auto approved = AccessRequestParsing::status({{"data", {{"state", "  Accepted "}}}}, previous);
  EXPECT_EQ(approved.status, AccessRequestStatus::approved);
  // Beside two other members the envelope is not opened.
  EXPECT_THROW(AccessRequestParsing::status({{"data", {{"state", "accepted"}}}, {"a", 1}, {"b", 2}}, previous),
               AuthFormatError);

  AccessRequest wasRejected = previous;
  wasRejected.rejectionReason = QStringLiteral("old");
  // The new answer decides the reason: the old one is not carried over when the answer gives none.
  const auto rejected = AccessRequestParsing::status({{"status", "REJECTED"}}, wasRejected);
  EXPECT_EQ(rejected.rejectionReason, std::nullopt);
  EXPECT_EQ(AccessRequestParsing::status({{"status", "denied"}, {"reason", "No"}}, previous).rejectionReason,
            QStringLiteral("No"));

  AccessRequest reviewed = previous;
  reviewed.reviewedAt = QDateTime::currentDateTimeUtc();
  // The review time of the previous value is dropped when a waiting answer brings none. The
  // current time serves here just as some value that is set.
  EXPECT_EQ(AccessRequestParsing::status({{"status", "waiting"}}, reviewed).reviewedAt, std::nullopt);

  AccessRequest unnamed = previous;
  unnamed.name.clear();
  // The previous name is blank, so the name is joined from the two parts in the answer.
  EXPECT_EQ(
      AccessRequestParsing::status({{"status", "pending"}, {"firstName", "Sok"}, {"lastName", "Dara"}}, unnamed).name,
      QStringLiteral("Sok Dara"));
  // Lenient reading still needs an object at the top.
  EXPECT_THROW(AccessRequestParsing::status(json::array(), previous), AuthFormatError);
}

TEST(AccessRequestParsing, CreatedFallsBackToLocalValues) {
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
  // The answer is a bare JSON string with no id to take, so the id is built from the local clock:
  // ar-local- followed by now in milliseconds, 1700000000123. The same time becomes requestedAt.
  const auto local =
      AccessRequestParsing::created(json("created"), QStringLiteral("A B"), now, QStringLiteral("+85512345678"));
  EXPECT_EQ(local.id, QStringLiteral("ar-local-1700000000123"));
  EXPECT_EQ(local.requestedAt, now);
  // An answer that does carry an id wins over the local one, here inside accessRequest and under
  // the name requestId. With no status given, the request is pending.
  const auto answered = AccessRequestParsing::created({{"accessRequest", {{"requestId", "r9"}}}}, QStringLiteral("A B"),
                                                      now, QStringLiteral("+85512345678"));
  EXPECT_EQ(answered.id, QStringLiteral("r9"));
  EXPECT_EQ(answered.status, AccessRequestStatus::pending);
}

TEST(AccessRequest, SplitFullName) {
  // A single word is the first name and leaves the last name empty.
  EXPECT_EQ(splitFullName(QStringLiteral("Dara")), std::make_pair(QStringLiteral("Dara"), QString()));
  EXPECT_EQ(splitFullName(QStringLiteral("  Sok   Dara  ")),
            std::make_pair(QStringLiteral("Sok"), QStringLiteral("Dara")));
  // The split falls at the first gap, so further words stay together in the last name.
  EXPECT_EQ(splitFullName(QStringLiteral("Sok Dara Chan")),
            std::make_pair(QStringLiteral("Sok"), QStringLiteral("Dara Chan")));
}

}  // namespace
}  // namespace talvio
