/*
 * Converts an access request to and from its JSON form, and compares and prints it. Reading is
 * strict about required keys and status words, and writing leaves out optional fields that are
 * unset, which reading accepts as absent. Times are written through one UTC formatter, used for
 * the debug text as well. A separate helper splits a typed full name.
 */
#include "features/auth/domain/access_request.h"

#include "features/auth/domain/auth_json.h"

namespace talvio {

namespace {
constexpr const char* kAccessRequestRecord = "AccessRequest";

// An unset value and the literal text "null" print alike, so this suits debug text and not
// storage.
QString optionalText(const std::optional<QString>& value) { return value ? *value : QStringLiteral("null"); }

QString timeText(const std::optional<QDateTime>& value) {
  return value ? QString::fromStdString(authjson::isoUtc(*value)) : QStringLiteral("null");
}
}  // namespace

QString accessRequestStatusWord(AccessRequestStatus status) {
  switch (status) {
    case AccessRequestStatus::pending:
      return QStringLiteral("pending");
    case AccessRequestStatus::approved:
      return QStringLiteral("approved");
    case AccessRequestStatus::rejected:
      return QStringLiteral("rejected");
  }
  // Reached only by a value outside the enum; the switch has no default, so compilers can warn
  // when a new status is not handled.
  return QStringLiteral("pending");
}

AccessRequest AccessRequest::fromJson(const nlohmann::json& json) {
  using namespace authjson;
  // Checked before any key is looked up, so a non-object is reported against the record itself.
  requireObject(json, kAccessRequestRecord);
  AccessRequest request;
  request.id = requiredString(json, kAccessRequestRecord, "id");
  request.name = requiredString(json, kAccessRequestRecord, "name");
  request.phone = requiredString(json, kAccessRequestRecord, "phone");
  request.requestedAt = requiredTime(json, kAccessRequestRecord, "requestedAt");
  // Without a word the status keeps its member default, pending. The words compared here must
  // match those of accessRequestStatusWord, or a stored request could not be read back.
  if (const auto word = optionalString(json, kAccessRequestRecord, "status")) {
    if (*word == QLatin1String("pending")) {
      request.status = AccessRequestStatus::pending;
    } else if (*word == QLatin1String("approved")) {
      request.status = AccessRequestStatus::approved;
    } else if (*word == QLatin1String("rejected")) {
      request.status = AccessRequestStatus::rejected;
    } else {
      // An unknown word fails the whole record instead of passing for pending.
      throw AuthFormatError(QString::fromLatin1(kAccessRequestRecord), QStringLiteral("status"));
    }
  }
  request.jobTitle = optionalString(json, kAccessRequestRecord, "jobTitle");
  request.note = optionalString(json, kAccessRequestRecord, "note");
  request.reviewedAt = optionalTime(json, kAccessRequestRecord, "reviewedAt");
  request.rejectionReason = optionalString(json, kAccessRequestRecord, "rejectionReason");
  return request;
}

nlohmann::ordered_json AccessRequest::toJson() const {
  using authjson::utf8;
  nlohmann::ordered_json json;
  json["id"] = utf8(id);
  json["name"] = utf8(name);
  json["phone"] = utf8(phone);
  json["requestedAt"] = authjson::isoUtc(requestedAt);
  json["status"] = utf8(accessRequestStatusWord(status));
  // An unset optional is left out instead of being written as null; fromJson gives an empty
  // optional for it.
  if (jobTitle) json["jobTitle"] = utf8(*jobTitle);
  if (note) json["note"] = utf8(*note);
  if (reviewedAt) json["reviewedAt"] = authjson::isoUtc(*reviewedAt);
  if (rejectionReason) json["rejectionReason"] = utf8(*rejectionReason);
  return json;
}

QString AccessRequest::toString() const {
  return QStringLiteral("AccessRequest(id: ") + id + QStringLiteral(", name: ") + name + QStringLiteral(", phone: ") +
         phone + QStringLiteral(", requestedAt: ") + timeText(requestedAt) + QStringLiteral(", status: ") +
         accessRequestStatusWord(status) + QStringLiteral(", jobTitle: ") + optionalText(jobTitle) +
         QStringLiteral(", note: ") + optionalText(note) + QStringLiteral(", reviewedAt: ") + timeText(reviewedAt) +
         QStringLiteral(", rejectionReason: ") + optionalText(rejectionReason) + QStringLiteral(")");
}

// Times are compared as instants, not as written: 10:00 at +07:00 equals 03:00 UTC.
bool AccessRequest::operator==(const AccessRequest& other) const {
  return id == other.id && name == other.name && phone == other.phone &&
         requestedAt.toUTC() == other.requestedAt.toUTC() && status == other.status && jobTitle == other.jobTitle &&
         note == other.note && reviewedAt == other.reviewedAt && rejectionReason == other.rejectionReason;
}

// Trimming first keeps a leading space from yielding an empty first name. "Ada  King Lee" with two
// spaces gives "Ada" and "King Lee": the cut is at the first space and the second trim drops the
// other.
std::pair<QString, QString> splitFullName(const QString& fullName) {
  const QString trimmed = fullName.trimmed();
  for (qsizetype i = 0; i < trimmed.size(); ++i) {
    if (trimmed.at(i).isSpace()) return {trimmed.left(i), trimmed.mid(i + 1).trimmed()};
  }
  // A single word becomes the first name with an empty rest; blank input gives two empty strings.
  return {trimmed, QString()};
}

}  // namespace talvio
