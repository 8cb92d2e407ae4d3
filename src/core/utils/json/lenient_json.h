#pragma once

// Reading backend answers so that one malformed item costs only that item.
// Record types name themselves with a `kTypeName` constant and read themselves
// with a static `fromJson`, which may raise JsonFieldError or anything else.

#include "core/utils/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace talvio {

class StrictJson;

namespace lenient_detail {
// The value under the key, or JSON null when it is absent.
const Json& rawOrNull(const StrictJson& read, const char* key);
// Runs `read` on an object; for anything else does nothing. A failure is logged
// as "skipped an unreadable <type>: <error type>" under "talvio.api" at 900.
// True when `read` returned.
bool readObject(const Json& value, const char* typeName, const std::function<void(const Json&)>& read);
// Calls `each` for every item of a JSON list; nothing for any other value.
void forEachItem(const Json& value, const std::function<void(const Json&)>& each);
// Raises the page errors of parseDtoPage.
void requireList(const Json& value);
void requireSomethingRead(const Json& list, qsizetype count);
void append(Json& list, Json item);
}  // namespace lenient_detail

// T, or nothing when the value is not an object (silently) or the object fails
// to read (with a warning). Never raises.
template <class T>
std::optional<T> tryParseDto(const Json& value, T (*read)(const Json&) = &T::fromJson,
                             const char* typeName = T::kTypeName) {
  std::optional<T> result;
  lenient_detail::readObject(value, typeName, [&](const Json& object) { result.emplace(read(object)); });
  return result;
}

// The readable items of a JSON list, in order; empty for any other value.
template <class T>
QList<T> parseDtoList(const Json& value, T (*read)(const Json&) = &T::fromJson, const char* typeName = T::kTypeName) {
  QList<T> items;
  lenient_detail::forEachItem(value, [&](const Json& item) {
    if (auto parsed = tryParseDto<T>(item, read, typeName)) items.append(std::move(*parsed));
  });
  return items;
}

// A top-level page: raises JsonFormatError "expected a JSON list" for anything
// but a list and "no item of the list could be read" when a non-empty list
// gave nothing.
template <class T>
QList<T> parseDtoPage(const Json& value, T (*read)(const Json&) = &T::fromJson, const char* typeName = T::kTypeName) {
  lenient_detail::requireList(value);
  auto items = parseDtoList<T>(value, read, typeName);
  lenient_detail::requireSomethingRead(value, items.size());
  return items;
}

// Raises JsonFormatError `expected a JSON list in "<key>"` when the key holds
// no list, and `no item of "<key>" could be read` when its list is not empty
// but the caller read nothing from it.
void requireReadableList(const Json& object, const char* key, qsizetype count);

// A nested record that never fails its parent.
template <class T>
struct LenientObjectConverter {
  static std::optional<T> fromJson(const Json& value) { return tryParseDto<T>(value); }
  // J stays Json; a template parameter so that the header needs no complete Json.
  template <class J = Json>
  static std::optional<J> toJson(const std::optional<T>& value) {
    if (!value) return std::nullopt;
    return value->toJson();
  }
};

// A nested list whose unreadable items are skipped.
template <class T>
struct LenientListConverter {
  static QList<T> fromJson(const Json& value) { return parseDtoList<T>(value); }
  template <class J = Json>
  static J toJson(const QList<T>& items) {
    J list = J::array();
    for (const auto& item : items) lenient_detail::append(list, item.toJson());
    return list;
  }
};

// Time stamps of backend records.
namespace LenientTimeConverter {
// An ISO 8601 string as a UTC instant (a time without zone is taken as UTC);
// nothing for any other value or text.
std::optional<QDateTime> fromJson(const Json& value);
// "2024-05-01T10:20:30.000Z".
std::optional<QString> toJson(const std::optional<QDateTime>& time);
}  // namespace LenientTimeConverter

// The lenient slots of a record read with StrictJson: they never fail it.
std::optional<QDateTime> lenientTime(const StrictJson& read, const char* key);

template <class T>
std::optional<T> lenientObject(const StrictJson& read, const char* key) {
  return LenientObjectConverter<T>::fromJson(lenient_detail::rawOrNull(read, key));
}

template <class T>
QList<T> lenientList(const StrictJson& read, const char* key) {
  return LenientListConverter<T>::fromJson(lenient_detail::rawOrNull(read, key));
}

}  // namespace talvio
