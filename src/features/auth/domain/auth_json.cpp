/*
 * Reads text, time and boolean fields out of JSON records and turns each unreadable one into an
 * AuthFormatError. The field lookups go through present(), which folds a missing key and a null
 * into one null pointer. The required readers call their optional counterparts and throw when
 * nothing comes back, and the time reader builds on the text reader, so a wrong type raises the
 * same error by either route.
 */
#include "features/auth/domain/auth_json.h"

#include "core/utils/json/iso_time.h"
#include "core/network/loose_json.h"

namespace talvio {

AuthFormatError::AuthFormatError(const QString& record, const QString& key)
    : std::runtime_error((record + QStringLiteral(": unreadable \"") + key + QStringLiteral("\"")).toStdString()) {}

AuthFormatError::AuthFormatError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace authjson {

namespace {

// The pointer leads into `object`, so it holds only while that object lives unchanged. find() on a
// value that is not an object returns end(), so there each key reads as missing.
const nlohmann::json* present(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

[[noreturn]] void fail(const char* record, const char* key) {
  throw AuthFormatError(QString::fromLatin1(record), QString::fromLatin1(key));
}

}  // namespace

QString requiredString(const nlohmann::json& object, const char* record, const char* key) {
  auto value = optionalString(object, record, key);
  if (!value) fail(record, key);
  return *value;
}

std::optional<QString> optionalString(const nlohmann::json& object, const char* record, const char* key) {
  const auto* value = present(object, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) fail(record, key);
  return QString::fromStdString(value->get<std::string>());
}

QDateTime requiredTime(const nlohmann::json& object, const char* record, const char* key) {
  auto value = optionalTime(object, record, key);
  if (!value) fail(record, key);
  return *value;
}

std::optional<QDateTime> optionalTime(const nlohmann::json& object, const char* record, const char* key) {
  const auto text = optionalString(object, record, key);
  if (!text) return std::nullopt;
  // Spaces around the text are tolerated, but text that does not parse is an error, not a missing
  // value.
  const auto parsed = parseIsoInstant(text->trimmed());
  if (!parsed) fail(record, key);
  return parsed->toUTC();
}

std::optional<bool> optionalBool(const nlohmann::json& object, const char* record, const char* key) {
  const auto* value = present(object, key);
  if (!value) return std::nullopt;
  if (!value->is_boolean()) fail(record, key);
  return value->get<bool>();
}

const nlohmann::json& requireObject(const nlohmann::json& value, const char* record) {
  if (!value.is_object()) throw AuthFormatError(QString::fromLatin1(record) + QStringLiteral(": not an object"));
  return value;
}

// Converting first makes the text end in Z whatever zone `time` carries: 12:00 at +02:00 becomes
// 10:00:00.000Z.
std::string isoUtc(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs).toStdString(); }

}  // namespace authjson

}  // namespace talvio
