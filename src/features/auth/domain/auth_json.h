#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

namespace talvio {

// A stored or received auth record that cannot be read: names the record and the
// key, never a value.
class AuthFormatError : public std::runtime_error {
 public:
  AuthFormatError(const QString& record, const QString& key);
  explicit AuthFormatError(const QString& message);
};

// Strict readers for the auth records: a key holding JSON null counts as missing;
// a missing required key or a value of the wrong type throws AuthFormatError.
namespace authjson {

QString requiredString(const nlohmann::json& object, const char* record, const char* key);
std::optional<QString> optionalString(const nlohmann::json& object, const char* record, const char* key);
QDateTime requiredTime(const nlohmann::json& object, const char* record, const char* key);
std::optional<QDateTime> optionalTime(const nlohmann::json& object, const char* record, const char* key);
std::optional<bool> optionalBool(const nlohmann::json& object, const char* record, const char* key);
// Throws unless `value` is an object.
const nlohmann::json& requireObject(const nlohmann::json& value, const char* record);

// UTC with milliseconds: "2024-05-01T10:00:00.000Z".
std::string isoUtc(const QDateTime& time);
inline std::string utf8(const QString& text) { return text.toStdString(); }

}  // namespace authjson

}  // namespace talvio
