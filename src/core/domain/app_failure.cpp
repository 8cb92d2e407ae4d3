/*
 * Gives a failure its wire code, debug text, JSON form and hash, each by visiting the variant.
 * code and toString name each kind, so a new kind does not compile until they handle it. toJson
 * and hash end in a generic branch that accepts a new kind silently, so its fields have to be
 * added there by hand.
 */
#include "core/domain/app_failure.h"

#include "core/utils/hash_combine.h"
#include "core/utils/overloaded.h"

#include <QHashFunctions>

#include <nlohmann/json.hpp>

namespace talvio {

namespace {

// The text form of a duration: H:MM:SS.ffffff, with a leading minus when negative.
QString durationText(std::chrono::microseconds duration) {
  // The sign is taken off first because division and remainder of a negative count would give each
  // part its own minus. -2.9 s becomes "-0:00:02.900000".
  if (duration.count() < 0) return QLatin1Char('-') + durationText(-duration);
  const qint64 micros = duration.count();
  const qint64 totalSeconds = micros / 1'000'000;
  // Hours are not padded and do not roll over into days. For 3'725'000'042 microseconds the total
  // is 3725 seconds: 1 hour, 62 % 60 = 2 minutes, 5 seconds and 42 microseconds, printed as
  // "1:02:05.000042".
  return QStringLiteral("%1:%2:%3.%4")
      .arg(totalSeconds / 3600)
      .arg(totalSeconds / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(totalSeconds % 60, 2, 10, QLatin1Char('0'))
      .arg(micros % 1'000'000, 6, 10, QLatin1Char('0'));
}

}  // namespace

// toJson writes these words too, while toString has its own spelling: "session_revoked" here,
// "sessionRevoked" there.
QString AppFailure::code() const {
  return std::visit(Overloaded{
                        [](const AppFailureNetwork&) { return QStringLiteral("network"); },
                        [](const AppFailureSessionRevoked&) { return QStringLiteral("session_revoked"); },
                        [](const AppFailureForbidden&) { return QStringLiteral("forbidden"); },
                        [](const AppFailureNotFound&) { return QStringLiteral("not_found"); },
                        [](const AppFailureValidation&) { return QStringLiteral("validation"); },
                        [](const AppFailureConflict&) { return QStringLiteral("conflict"); },
                        [](const AppFailureFileTooLarge&) { return QStringLiteral("file_too_large"); },
                        [](const AppFailureRateLimited&) { return QStringLiteral("rate_limited"); },
                        [](const AppFailureUnknown&) { return QStringLiteral("unknown"); },
                    },
                    variant_);
}

QString AppFailure::toString() const {
  const QString body = std::visit(
      Overloaded{
          [](const AppFailureNetwork&) { return QStringLiteral("network()"); },
          [](const AppFailureSessionRevoked&) { return QStringLiteral("sessionRevoked()"); },
          [](const AppFailureForbidden&) { return QStringLiteral("forbidden()"); },
          [](const AppFailureNotFound&) { return QStringLiteral("notFound()"); },
          [](const AppFailureValidation& v) {
            // Concatenation leaves a %1 inside the field or message untouched, which chained arg
            // calls would not.
            return QStringLiteral("validation(field: ") + v.field + QStringLiteral(", message: ") + v.message +
                   QLatin1Char(')');
          },
          [](const AppFailureConflict&) { return QStringLiteral("conflict()"); },
          [](const AppFailureFileTooLarge& v) {
            return QStringLiteral("fileTooLarge(maxBytes: ") + QString::number(v.maxBytes) + QLatin1Char(')');
          },
          [](const AppFailureRateLimited& v) {
            return QStringLiteral("rateLimited(retryAfter: ") +
                   (v.retryAfter ? durationText(*v.retryAfter) : QStringLiteral("null")) + QLatin1Char(')');
          },
          [](const AppFailureUnknown& v) {
            // An absent message prints as null, just like a message whose text is "null".
            return QStringLiteral("unknown(debugMessage: ") + v.debugMessage.value_or(QStringLiteral("null")) +
                   QLatin1Char(')');
          },
      },
      variant_);
  return QStringLiteral("AppFailure.") + body;
}

// ordered_json keeps insertion order, so the order of the assignments is the order of the output.
// A rate limit of 2.9 s gives retryAfter 2 and then code "rate_limited".
nlohmann::ordered_json AppFailure::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  std::visit(Overloaded{
                 [&](const AppFailureValidation& v) {
                   // toStdString yields UTF-8, the encoding the JSON library expects in strings.
                   json["field"] = v.field.toStdString();
                   json["message"] = v.message.toStdString();
                 },
                 [&](const AppFailureFileTooLarge& v) { json["maxBytes"] = static_cast<std::int64_t>(v.maxBytes); },
                 [&](const AppFailureRateLimited& v) {
                   // Without a value the key is left out rather than written as null.
                   if (v.retryAfter) {
                     // Whole seconds, truncated toward zero.
                     json["retryAfter"] = static_cast<std::int64_t>(
                         std::chrono::duration_cast<std::chrono::seconds>(*v.retryAfter).count());
                   }
                 },
                 [&](const AppFailureUnknown& v) {
                   if (v.debugMessage) json["debugMessage"] = v.debugMessage->toStdString();
                 },
                 [](const auto&) {},
             },
             variant_);
  // Comes after the visit so that code is the last key.
  json["code"] = code().toStdString();
  return json;
}

// Uses the same fields as the defaulted equality, so equal failures have equal hashes. The retry
// time enters in full microseconds, although toJson truncates it.
std::size_t AppFailure::hash() const {
  // The position in the variant separates kinds that carry the same data; reordering the
  // alternatives changes the hashes.
  const std::size_t kind = std::hash<std::size_t>{}(variant_.index());
  return std::visit(
      Overloaded{
          [&](const AppFailureValidation& v) {
            return hashCombine(hashCombine(kind, ::qHash(v.field)), ::qHash(v.message));
          },
          [&](const AppFailureFileTooLarge& v) { return hashCombine(kind, std::hash<qint64>{}(v.maxBytes)); },
          [&](const AppFailureRateLimited& v) {
            // An absent time and a time of zero may share a hash; equality still tells them apart.
            return v.retryAfter ? hashCombine(kind, std::hash<std::int64_t>{}(v.retryAfter->count()))
                                : hashCombine(kind, 0);
          },
          [&](const AppFailureUnknown& v) {
            return v.debugMessage ? hashCombine(kind, ::qHash(*v.debugMessage)) : hashCombine(kind, 0);
          },
          [&](const auto&) { return kind; },
      },
      variant_);
}

}  // namespace talvio
