/*
 * Fills JSON objects key by key from optional values, handing text to the JSON library as UTF-8;
 * an empty optional leaves the object untouched, including a value already stored under the key.
 */
#include "core/utils/json/json_writer.h"

#include "core/utils/json/iso_time.h"

#include <nlohmann/json.hpp>

namespace talvio::json_writer {

void putIfSet(Json& json, const char* key, const std::optional<QString>& value) {
  if (value) json[key] = value->toStdString();
}

void putIfSet(Json& json, const char* key, const std::optional<qint64>& value) {
  if (value) json[key] = *value;
}

void putIfSet(Json& json, const char* key, const std::optional<double>& value) {
  if (value) json[key] = *value;
}

void putIfSet(Json& json, const char* key, const std::optional<bool>& value) {
  if (value) json[key] = *value;
}

void putIfSet(Json& json, const char* key, const std::optional<QDateTime>& value) {
  if (value) json[key] = formatIsoInstant(value->toUTC()).toStdString();
}

void putIfSet(Json& json, const char* key, const std::optional<Json>& value) {
  if (value) json[key] = *value;
}

Json stringList(const QStringList& items) {
  // Made an array from the start: a default Json is null, so an empty input would otherwise be
  // written as null instead of [].
  Json list = Json::array();
  for (const auto& item : items) list.push_back(item.toStdString());
  return list;
}

}  // namespace talvio::json_writer
