/*
 * Turns the backend's JSON about an access request into AccessRequest values, accepting several
 * spellings for keys and status words. One reader builds a pending request from the form's values
 * plus the id and time the answer offers. The other lays an answer over the request already known,
 * and falls back to that one's id and request time. Neither keeps state between calls.
 */
#include "features/auth/data/access_request_parsing.h"

#include "core/network/loose_json.h"
#include "features/auth/domain/auth_json.h"

#include <QStringList>

#include <nlohmann/json.hpp>

namespace talvio {

namespace {
const LooseJson::Keys kWrappers{"data", "request", "accessRequest"};
}

AccessRequest AccessRequestParsing::created(const nlohmann::json& answer, const QString& name, const QDateTime& now,
                                            const QString& phone) {
  const auto object = LooseJson::of(answer, kWrappers);
  AccessRequest request;
  request.name = name;
  request.phone = phone;
  request.status = AccessRequestStatus::pending;
  const auto id = object ? object->string({"id", "requestId", "accessRequestId"}) : std::nullopt;
  // Without a backend id the clock supplies one: 1700000000000 ms gives "ar-local-1700000000000".
  request.id = id ? *id : QStringLiteral("ar-local-") + QString::number(now.toMSecsSinceEpoch());
  const auto at = object ? object->time({"createdAt", "requestedAt", "submittedAt"}) : std::nullopt;
  request.requestedAt = at ? *at : now.toUTC();
  return request;
}

AccessRequest AccessRequestParsing::status(const nlohmann::json& answer, const AccessRequest& previous) {
  const auto object = LooseJson::of(answer, kWrappers);
  // Trimmed and lower-cased first, so " Approved " still counts as approved.
  const QString word = object ? object->string({"status", "state"}).value_or(QString()).trimmed().toLower() : QString();
  AccessRequestStatus status;
  if (word == QLatin1String("pending") || word == QLatin1String("waiting") || word == QLatin1String("submitted")) {
    status = AccessRequestStatus::pending;
  } else if (word == QLatin1String("approved") || word == QLatin1String("accepted")) {
    status = AccessRequestStatus::approved;
  } else if (word == QLatin1String("rejected") || word == QLatin1String("denied") ||
             word == QLatin1String("declined")) {
    status = AccessRequestStatus::rejected;
  } else {
    const QString keys = object ? object->keys().join(QStringLiteral(", ")) : QStringLiteral("null");
    throw AuthFormatError(QStringLiteral("access request status: no known status (keys: ") + keys + ')');
  }

  // An answer without an object has an empty word and has thrown above, so `object` is set from
  // here on.
  AccessRequest next = previous;
  next.status = status;
  next.id = object->string({"id", "requestId"}).value_or(previous.id);
  // A known name is kept. Otherwise "Ana" and "Silva" give "Ana Silva", and a single part gets no
  // stray space.
  if (previous.name.isEmpty()) {
    QStringList parts;
    if (auto first = object->string({"firstName"})) parts.append(*first);
    if (auto last = object->string({"lastName"})) parts.append(*last);
    next.name = parts.join(QLatin1Char(' '));
  }
  next.requestedAt = object->time({"createdAt", "requestedAt"}).value_or(previous.requestedAt);
  if (status == AccessRequestStatus::pending) {
    // A pending request carries no decision, so an earlier review date must not survive.
    next.reviewedAt = std::nullopt;
  } else {
    const auto reviewed = object->time({"reviewedAt", "decidedAt", "approvedAt", "rejectedAt", "updatedAt"});
    next.reviewedAt = reviewed ? reviewed : previous.reviewedAt;
  }
  next.rejectionReason = status == AccessRequestStatus::rejected
                             ? object->string({"rejectionReason", "reason", "rejectReason", "reviewNote"})
                             : std::nullopt;
  return next;
}

}  // namespace talvio
