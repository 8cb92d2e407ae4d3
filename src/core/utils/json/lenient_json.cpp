/*
 * Turns backend values that may be malformed into records, lists and times without letting one bad
 * item spoil the rest. The lenient_detail functions are the non-template half of the header's
 * templates: they test the JSON kind and call back into the caller's reader, and readObject
 * swallows what that reader throws. The require functions work the other way and raise
 * JsonFormatError when a whole list is missing or gave nothing.
 */
#include "core/utils/json/lenient_json.h"

#include "core/diagnostics/developer_log.h"
#include "core/utils/json/iso_time.h"
#include "core/utils/json/json_errors.h"
#include "core/utils/json/strict_json.h"

#include <nlohmann/json.hpp>

namespace talvio {

namespace lenient_detail {

const Json& rawOrNull(const StrictJson& read, const char* key) {
  // Static because the function hands out a reference; find() also reports a JSON null as absent,
  // so both cases end here.
  static const Json kNull;
  const Json* value = read.find(key);
  return value ? *value : kNull;
}

bool readObject(const Json& value, const char* typeName, const std::function<void(const Json&)>& read) {
  if (!value.is_object()) return false;
  try {
    read(value);
    return true;
  } catch (...) {
    developerLog(QStringLiteral("talvio.api"), LogLevel::warning,
                 QStringLiteral("skipped an unreadable %1: %2")
                     .arg(QString::fromLatin1(typeName), errorTypeName(std::current_exception())));
    return false;
  }
}

void forEachItem(const Json& value, const std::function<void(const Json&)>& each) {
  if (!value.is_array()) return;
  for (const auto& item : value) each(item);
}

void requireList(const Json& value) {
  if (!value.is_array()) throw JsonFormatError(QStringLiteral("expected a JSON list"));
}

void requireSomethingRead(const Json& list, qsizetype count) {
  if (!list.empty() && count == 0) throw JsonFormatError(QStringLiteral("no item of the list could be read"));
}

void append(Json& list, Json item) { list.push_back(std::move(item)); }

}  // namespace lenient_detail

void requireReadableList(const Json& object, const char* key, qsizetype count) {
  // A value that is not an object takes the end iterator, so the next check reports it the same
  // way as an absent key.
  const auto it = object.is_object() ? object.find(key) : object.end();
  if (it == object.end() || !it->is_array()) {
    throw JsonFormatError(QStringLiteral("expected a JSON list in \"%1\"").arg(QString::fromLatin1(key)));
  }
  // An empty list is a valid answer, so 0 read from [] passes while 0 read from three items
  // raises; one readable item is enough.
  if (it->empty() || count != 0) return;
  throw JsonFormatError(QStringLiteral("no item of \"%1\" could be read").arg(QString::fromLatin1(key)));
}

namespace LenientTimeConverter {

std::optional<QDateTime> fromJson(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const auto time = parseIsoInstant(QString::fromStdString(value.get<std::string>()));
  if (!time) return std::nullopt;
  // The backend speaks UTC: a time it sends without a zone is UTC, not this
  // machine's local time.
  if (time->timeSpec() == Qt::LocalTime) return QDateTime(time->date(), time->time(), Qt::UTC);
  // toUTC keeps the instant: 12:20 at +02:00 becomes 10:20 UTC.
  return time->toUTC();
}

std::optional<QString> toJson(const std::optional<QDateTime>& time) {
  if (!time) return std::nullopt;
  return formatIsoInstant(time->toUTC());
}

}  // namespace LenientTimeConverter

std::optional<QDateTime> lenientTime(const StrictJson& read, const char* key) {
  return LenientTimeConverter::fromJson(lenient_detail::rawOrNull(read, key));
}

}  // namespace talvio
