#pragma once

#include "shared/realtime/realtime_event.h"
#include "core/network/realtime/realtime_log.h"
#include "core/utils/json/json_errors.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

namespace talvio {

// A field of an event payload that breaks its rule; `path` names it ("pins[0].messageId").
class Malformed : public std::runtime_error {
 public:
  explicit Malformed(QString path) : std::runtime_error("malformed realtime field"), path_(std::move(path)) {}
  const QString& path() const noexcept { return path_; }

 private:
  QString path_;
};

// The view of a payload object that a reader gets: field rules that throw
// Malformed with the failing field's path.
class Fields {
 public:
  Fields(const Json& object, QString prefix = {}) : object_(object), prefix_(std::move(prefix)) {}

  // A string of at least one character.
  QString id(const char* key) const;
  // A JSON boolean.
  bool boolean(const char* key) const;
  // A JSON integer of at least 0.
  qint64 count(const char* key) const;
  // As count(), none when absent or null.
  std::optional<qint64> optionalInt(const char* key) const;
  // Any string, none when absent or null.
  std::optional<QString> optionalString(const char* key) const;
  // An ISO 8601 date or date-time, in UTC; none when absent or null.
  std::optional<QDateTime> optionalTime(const char* key) const;
  // An array of objects, each read by `read` with the prefix "<key>[i].".
  template <typename T>
  QList<T> objects(const char* key, const std::function<T(const Fields&)>& read) const;
  // The object under `key`, unread.
  const Json& object(const char* key) const;
  // The object under `key` read by T::fromJson; a JsonFieldError makes "<key>.<its key>" malformed.
  template <typename T>
  T dto(const char* key) const;
  // The message record under "message", whose id and chat id must be non-empty.
  MessageResponseDto message() const;
  // The call record under "call"; a JsonFormatError names the failing key.
  CallDto call() const;
  // The whole payload.
  const Json& raw() const { return object_; }

  // The path of `key` under this view's prefix.
  QString path(const QString& key) const { return prefix_ + key; }
  [[noreturn]] void fail(const QString& key) const { throw Malformed(path(key)); }

 private:
  // The value under `key`; null for an absent key.
  const Json& at(const char* key) const;

  const Json& object_;
  QString prefix_;
};

template <typename T>
QList<T> Fields::objects(const char* key, const std::function<T(const Fields&)>& read) const {
  const auto& list = at(key);
  if (!list.is_array()) fail(QString::fromLatin1(key));
  QList<T> out;
  out.reserve(qsizetype(list.size()));
  for (std::size_t i = 0; i < list.size(); ++i) {
    const QString element = QStringLiteral("%1[%2]").arg(QString::fromLatin1(key)).arg(i);
    if (!list[i].is_object()) fail(element);
    out.push_back(read(Fields(list[i], path(element) + QLatin1Char('.'))));
  }
  return out;
}

template <typename T>
T Fields::dto(const char* key) const {
  const auto& value = object(key);
  try {
    return T::fromJson(value);
  } catch (const JsonFieldError& error) {
    const QString inner = error.key().isEmpty() ? QStringLiteral("?") : error.key();
    throw Malformed(path(QString::fromLatin1(key)) + QLatin1Char('.') + inner);
  }
}

using RealtimeEventReader = std::function<RealtimeEvent(const Fields&)>;

// Wire name to reader, built once.
const std::map<QString, RealtimeEventReader>& realtimeEventReaders();

// The typed event for a server event. Unknown names give UnknownRealtimeEvent
// (logged at 800); malformed payloads give none (logged at 900 with the field's
// path, never a value). Never throws.
std::optional<RealtimeEvent> parseRealtimeEvent(const QString& name, const Json& payload,
                                                const RealtimeLogFunction& log = realtimeLog);

}  // namespace talvio
