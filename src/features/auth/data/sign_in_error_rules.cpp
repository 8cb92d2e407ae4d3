/*
 * Turns a refused sign-in answer into an outcome by walking an ordered rule table and taking the
 * first match. Each rule pairs a predicate with a fixed outcome and may add a reader that derives
 * a more exact one. An error no rule matches gives none, leaving it to the caller.
 */
#include "features/auth/data/sign_in_error_rules.h"

#include <QRegularExpression>

#include <initializer_list>

namespace talvio {

namespace {

bool statusIn(const ApiError& error, std::initializer_list<int> statuses) {
  // An error without a status matches no list, so it never counts as a wrong password, for
  // instance.
  if (!error.status) return false;
  for (int s : statuses) {
    if (*error.status == s) return true;
  }
  return false;
}

bool hasAnyCode(const ApiError& error, std::initializer_list<const char*> codes) {
  for (const char* code : codes) {
    if (error.hasCode(QString::fromLatin1(code))) return true;
  }
  return false;
}

}  // namespace

SignInOutcome SignInErrorRule::outcomeFor(const ApiError& error) const {
  if (readLimit) {
    // The fixed outcome stays as the fallback when the reader finds nothing.
    if (auto exact = readLimit(error)) return *exact;
  }
  return outcome;
}

bool isDeviceLimit(const ApiError& error) { return error.hasCode(QStringLiteral("DEVICE_LIMIT")); }

bool isDeactivated(const ApiError& error) {
  // The status is required even when a code or the text fits: a 500 mentioning deactivation does
  // not match.
  return statusIn(error, {400, 401, 403}) &&
         (hasAnyCode(error, {"ACCOUNT_DEACTIVATED", "USER_DEACTIVATED", "DEACTIVATED"}) ||
          error.mentions(QStringLiteral("deactivat")));
}

bool isSuspended(const ApiError& error) {
  return statusIn(error, {400, 401, 403}) &&
         (hasAnyCode(error, {"BANNED_USER", "USER_BANNED", "ACCOUNT_SUSPENDED", "USER_SUSPENDED"}) ||
          error.mentions(QStringLiteral("banned")) || error.mentions(QStringLiteral("suspend")));
}

bool isLockedOut(const ApiError& error) {
  return error.retryAfter.has_value() || error.hasCode(QStringLiteral("SIGN_IN_LOCKED"));
}

// A lock-out says nothing about the password: it goes on to the rate-limit mapping.
bool isWrongPassword(const ApiError& error) {
  return statusIn(error, {400, 401}) && !hasAnyCode(error, {"DEVICE_ID_REQUIRED", "PLATFORM_INVALID"}) &&
         !isLockedOut(error);
}

std::optional<SignInOutcome> deviceLimitOf(const ApiError& error) {
  // The structured limit is preferred; message text is searched only when it is absent or not
  // positive.
  if (error.limit && *error.limit > 0) return SignInOutcome::deviceLimitReached(*error.limit);
  static const QRegularExpression kDigits(QStringLiteral("[0-9]+"));
  for (const QString& message : error.messages) {
    // Only the first run of digits in each message counts: "max 5 of 10" gives 5. A zero or a
    // number too large for qint64 moves on to the next message.
    const auto match = kDigits.match(message);
    if (!match.hasMatch()) continue;
    bool ok = false;
    const qint64 value = match.captured(0).toLongLong(&ok);
    if (ok && value > 0) return SignInOutcome::deviceLimitReached(value);
  }
  return std::nullopt;
}

const std::vector<SignInErrorRule>& signInErrorRules() {
  // Order matters: a 401 with "BANNED_USER" also satisfies isWrongPassword, so that broad rule
  // must stay last. The 3 is used only when deviceLimitOf finds no number.
  static const std::vector<SignInErrorRule> rules{
      {SignInOutcome::deviceLimitReached(3), isDeviceLimit, deviceLimitOf},
      {SignInOutcome::deactivated(), isDeactivated, {}},
      {SignInOutcome::suspended(), isSuspended, {}},
      {SignInOutcome::invalidCredentials(), isWrongPassword, {}},
  };
  return rules;
}

std::optional<SignInOutcome> signInOutcomeFor(const ApiError& error) {
  for (const auto& rule : signInErrorRules()) {
    if (rule.matches(error)) return rule.outcomeFor(error);
  }
  return std::nullopt;
}

}  // namespace talvio
