/*
 * Turns a failed request into one AppFailure through a fixed order of checks. A missing status or
 * a gateway failure ends as a network failure, then the sign-in lock is tested, then the backend
 * codes are looked up in a table, and the HTTP status decides only when none of these matched.
 * Statuses 400 and 422 go on to validationOf, which derives a field and a reason from the wording
 * of the first message.
 */
#include "core/network/api_error_mapper.h"

#include <QHash>
#include <QRegularExpression>

#include <chrono>
#include <optional>

namespace talvio {

namespace {

const QHash<QString, AppFailure>& codeTable() {
  static const QHash<QString, AppFailure> kTable = {
      {QStringLiteral("PIN_LIMIT"), AppFailure::validation("pin", "too_many")},
      {QStringLiteral("PIN_ADMINS_ONLY"), AppFailure::forbidden()},
      {QStringLiteral("ADD_MEMBERS_ADMINS_ONLY"), AppFailure::validation("members", "admins_only")},
      {QStringLiteral("FORWARD_NOT_ALLOWED"), AppFailure::validation("messageIds", "not_forwardable")},
      {QStringLiteral("REACTION_NOT_ALLOWED"), AppFailure::validation("emoji", "invalid")},
      {QStringLiteral("ACCESS_REQUESTS_DISABLED"), AppFailure::forbidden()},
      {QStringLiteral("PASSWORD_CHANGE_REQUIRED"), AppFailure::sessionRevoked()},
      {QStringLiteral("DEVICE_ID_REQUIRED"), AppFailure::unknown(QStringLiteral("DEVICE_ID_REQUIRED"))},
      {QStringLiteral("PLATFORM_INVALID"), AppFailure::unknown(QStringLiteral("PLATFORM_INVALID"))},
  };
  return kTable;
}

// Without a retryAfter the wait stays empty, so "not told how long" remains distinct from a wait
// of zero.
AppFailure rateLimited(const ApiError& error) {
  std::optional<std::chrono::microseconds> wait;
  if (error.retryAfter) wait = std::chrono::duration_cast<std::chrono::microseconds>(*error.retryAfter);
  return AppFailure::rateLimited(wait);
}

}  // namespace

AppFailure ApiErrorMapper::map(const ApiError& error) {
  // Has to come before the status is dereferenced below, which is undefined for an empty optional.
  if (!error.status) return AppFailure::network();
  if (error.isGatewayFailure()) return AppFailure::network();
  const int status = *error.status;
  // Kept out of the table because this failure takes its wait from the error at hand, while the
  // table's entries are fixed.
  if (error.hasCode(QStringLiteral("SIGN_IN_LOCKED"))) return rateLimited(error);

  const auto& table = codeTable();
  // The first candidate found in the table wins, so the order of candidateCodes() matters;
  // unlisted codes fall through to the status.
  for (const QString& candidate : error.candidateCodes()) {
    const auto it = table.constFind(candidate);
    if (it != table.constEnd()) return *it;
  }

  switch (status) {
    case 400:
    case 422:
      return validationOf(error);
    case 401:
      return AppFailure::sessionRevoked();
    case 403:
      return AppFailure::forbidden();
    case 404:
      return AppFailure::notFound();
    case 409:
      return AppFailure::conflict();
    case 413:
      return AppFailure::fileTooLarge(kMaxUploadBytes);
    case 429:
      return rateLimited(error);
    default:
      return AppFailure::unknown(error.toString());
  }
}

AppFailure ApiErrorMapper::validationOf(const ApiError& error) {
  static const QRegularExpression kSubject(
      QStringLiteral("^([a-z_][A-Za-z0-9_]*(?:\\.[A-Za-z0-9_]+)*) (?:must|should|is|has|are|cannot)\\b"));
  // "each value in tags must be a string" fails kSubject, since "value" follows "each", and gives
  // "tags" here.
  static const QRegularExpression kEachValue(
      QStringLiteral("^each value in ([a-z_][A-Za-z0-9_]*(?:\\.[A-Za-z0-9_]+)*) "));

  const QString text = error.messages.isEmpty() ? QString() : error.messages.first().trimmed();

  QString field = QStringLiteral("request");
  if (const auto m = kSubject.match(text); m.hasMatch()) {
    field = m.captured(1);
  } else if (const auto each = kEachValue.match(text); each.hasMatch()) {
    field = each.captured(1);
  }

  // Lower-cased for the reason only; the field keeps the case it has in the message.
  const QString lower = text.toLower();
  QString reason = QStringLiteral("invalid");
  // The sentence states the rule, not the fault: "must be longer than or equal to 8 characters"
  // means that the value was too short.
  if (lower.contains(QLatin1String("longer than or equal"))) {
    reason = QStringLiteral("too_short");
  } else if (lower.contains(QLatin1String("shorter than or equal"))) {
    reason = QStringLiteral("too_long");
  } else if (lower.contains(QLatin1String("should not be empty")) ||
             lower.contains(QLatin1String("must not be empty")) || lower.contains(QLatin1String("is required"))) {
    reason = QStringLiteral("required");
  }
  return AppFailure::validation(field, reason);
}

}  // namespace talvio
