/*
 * Reads typed fields out of one JSON object and raises a JsonFieldError with the record type and
 * key when a field does not fit. The typed getters go through find(), which merges an absent key
 * with a JSON null; the optional form then checks the type, and the required and fallback forms
 * build on it. So a fallback replaces a missing field but not one of the wrong type, which still
 * raises. The free functions return nothing or null instead, for callers that want no exception.
 */
#include "core/utils/json/strict_json.h"

#include "core/utils/json/iso_time.h"
#include "core/utils/json/json_errors.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

namespace talvio {

std::optional<QString> stringValue(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  return QString::fromStdString(value.get_ref<const std::string&>());
}

// Tests the unsigned kind first because the library's is_number_integer is true for unsigned
// numbers too, and reading one above the qint64 maximum as signed would give a negative number.
std::optional<qint64> truncatedInteger(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return std::nullopt;
    return static_cast<qint64>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    // Cuts toward zero: 3.9 gives 3 and -3.9 gives -3. The limit below lies a little under 2^63
    // (about 9.223e18), so doubles between the two are refused as well.
    const double number = std::trunc(value.get<double>());
    // Outside ±2^63 the conversion would be undefined.
    if (!std::isfinite(number) || std::fabs(number) >= 9.2e18) return std::nullopt;
    return static_cast<qint64>(number);
  }
  return std::nullopt;
}

// Keeps the bare typeName pointer as well as the reference to the value, copying neither, so the
// name must also live as long as the reader; a string literal does.
StrictJson::StrictJson(const Json& value, const char* typeName) : object_(value), typeName_(typeName) {
  if (!value.is_object()) {
    throw JsonFieldError(QString::fromLatin1(typeName), QStringLiteral("?"), QStringLiteral("expected an object"));
  }
}

const Json* memberOf(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  // The object keeps its keys in a list, so a lookup walks it: compare the
  // length first, which rules out nearly every other key without reading it.
  const std::size_t length = std::strlen(key);
  // The returned address points into the object itself, so it holds only while that object lives
  // and is not changed.
  for (const auto& [name, value] : object.get_ref<const Json::object_t&>()) {
    if (name.size() == length && std::memcmp(name.data(), key, length) == 0) return &value;
  }
  return nullptr;
}

const Json* StrictJson::find(const char* key) const {
  const Json* value = memberOf(object_, key);
  return value && !value->is_null() ? value : nullptr;
}

// Declared noreturn, which is why the getters can end on a call to it without returning a value.
void StrictJson::fail(const char* key, const QString& message) const {
  throw JsonFieldError(QString::fromLatin1(typeName_), QString::fromLatin1(key), message);
}

std::optional<QString> StrictJson::optionalString(const char* key) const {
  const Json* value = find(key);
  if (!value) return std::nullopt;
  if (!value->is_string()) fail(key, QStringLiteral("expected a string"));
  return QString::fromStdString(value->get_ref<const std::string&>());
}

QString StrictJson::string(const char* key) const {
  if (auto value = optionalString(key)) return *value;
  fail(key, QStringLiteral("missing"));
}

QString StrictJson::stringOr(const char* key, const QString& fallback) const {
  return optionalString(key).value_or(fallback);
}

std::optional<qint64> StrictJson::optionalInteger(const char* key) const {
  const Json* value = find(key);
  if (!value) return std::nullopt;
  // The number kinds are told apart inside truncatedInteger, so a string and a number outside the
  // qint64 range both reach the failure below.
  if (auto number = truncatedInteger(*value)) return number;
  fail(key, QStringLiteral("expected a number"));
}

qint64 StrictJson::integer(const char* key) const {
  if (auto value = optionalInteger(key)) return *value;
  fail(key, QStringLiteral("missing"));
}

qint64 StrictJson::integerOr(const char* key, qint64 fallback) const { return optionalInteger(key).value_or(fallback); }

std::optional<qint64> StrictJson::optionalWholeInteger(const char* key) const {
  const Json* value = find(key);
  if (!value) return std::nullopt;
  // Goes by how the number is stored: 3 is accepted, while 3.0 is a float and refused, where
  // optionalInteger would give 3.
  if (!value->is_number_integer()) fail(key, QStringLiteral("expected an integer"));
  return truncatedInteger(*value);
}

std::optional<double> StrictJson::optionalReal(const char* key) const {
  const Json* value = find(key);
  if (!value) return std::nullopt;
  // Integers count as numbers here, so 5 reads as 5.0; beyond 2^53 the double may not hold every
  // digit.
  if (!value->is_number()) fail(key, QStringLiteral("expected a number"));
  return value->get<double>();
}

double StrictJson::real(const char* key) const {
  if (auto value = optionalReal(key)) return *value;
  fail(key, QStringLiteral("missing"));
}

std::optional<bool> StrictJson::optionalBoolean(const char* key) const {
  const Json* value = find(key);
  if (!value) return std::nullopt;
  if (!value->is_boolean()) fail(key, QStringLiteral("expected a boolean"));
  return value->get<bool>();
}

bool StrictJson::boolean(const char* key) const {
  if (auto value = optionalBoolean(key)) return *value;
  fail(key, QStringLiteral("missing"));
}

bool StrictJson::booleanOr(const char* key, bool fallback) const { return optionalBoolean(key).value_or(fallback); }

std::optional<QDateTime> StrictJson::optionalTime(const char* key) const {
  // A value that is not a string raises inside optionalString, so only text that does not parse
  // reaches the failure at the end.
  const auto text = optionalString(key);
  if (!text) return std::nullopt;
  if (auto time = parseIsoInstant(*text)) return time;
  fail(key, QStringLiteral("expected an ISO 8601 date-time"));
}

QDateTime StrictJson::time(const char* key) const {
  if (auto value = optionalTime(key)) return *value;
  fail(key, QStringLiteral("missing"));
}

// Gives a pointer into the object being read, not a copy. Null can only mean absent or JSON null,
// since a wrong type has raised by then.
const Json* StrictJson::optionalObject(const char* key) const {
  const Json* value = find(key);
  if (value && !value->is_object()) fail(key, QStringLiteral("expected an object"));
  return value;
}

const Json& StrictJson::object(const char* key) const {
  if (const Json* value = optionalObject(key)) return *value;
  fail(key, QStringLiteral("missing"));
}

const Json* StrictJson::optionalArray(const char* key) const {
  const Json* value = find(key);
  if (value && !value->is_array()) fail(key, QStringLiteral("expected a list"));
  return value;
}

const Json& StrictJson::array(const char* key) const {
  if (const Json* value = optionalArray(key)) return *value;
  fail(key, QStringLiteral("missing"));
}

}  // namespace talvio
