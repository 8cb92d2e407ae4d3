#pragma once

#include "core/utils/enum_names.h"
#include "core/utils/json/json.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace talvio {

// The member of `object` under `key`; null when the key is absent or `object`
// is not an object. A JSON null member is returned as it is.
const Json* memberOf(const Json& object, const char* key);

// Reads the fields of one JSON object strictly, key by key: a required field
// that is missing (absent or null) or any field of the wrong JSON type raises a
// JsonFieldError that names the record type and the key. Numbers read as
// integers are cut toward zero. The object must outlive the reader.
class StrictJson {
 public:
  // Raises JsonFieldError with the key "?" when `value` is not an object.
  StrictJson(const Json& value, const char* typeName);

  // The value under the key, or null when it is absent or JSON null.
  const Json* find(const char* key) const;
  [[noreturn]] void fail(const char* key, const QString& message) const;

  QString string(const char* key) const;
  std::optional<QString> optionalString(const char* key) const;
  QString stringOr(const char* key, const QString& fallback) const;

  // Any JSON number, cut toward zero.
  qint64 integer(const char* key) const;
  std::optional<qint64> optionalInteger(const char* key) const;
  qint64 integerOr(const char* key, qint64 fallback) const;
  // A JSON integer only (a number with a fraction is refused).
  std::optional<qint64> optionalWholeInteger(const char* key) const;

  double real(const char* key) const;
  std::optional<double> optionalReal(const char* key) const;

  bool boolean(const char* key) const;
  bool booleanOr(const char* key, bool fallback) const;
  std::optional<bool> optionalBoolean(const char* key) const;

  // A string holding an ISO 8601 date-time (parseIsoInstant).
  QDateTime time(const char* key) const;
  std::optional<QDateTime> optionalTime(const char* key) const;

  const Json& object(const char* key) const;
  const Json* optionalObject(const char* key) const;
  const Json& array(const char* key) const;
  const Json* optionalArray(const char* key) const;

  // A required nested object read by `read`; its own failures pass through.
  template <class Read>
  auto nested(const char* key, Read read) const {
    return read(object(key));
  }

 private:
  const Json& object_;
  const char* typeName_;
};

// The text of a JSON string, or nothing for any other value.
std::optional<QString> stringValue(const Json& value);

// The JSON number cut toward zero, or nothing for any other value.
std::optional<qint64> truncatedInteger(const Json& value);

// The value whose name equals a JSON string exactly; `fallback` for any other value.
template <class E, std::size_t N>
E enumFromJsonWord(const std::array<const char*, N>& names, const Json& value, E fallback) {
  const auto text = stringValue(value);
  if (!text) return fallback;
  return enumFromName<E>(names, *text).value_or(fallback);
}

}  // namespace talvio
