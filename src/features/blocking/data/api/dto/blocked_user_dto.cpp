/*
 * Reads the backend's blocked list into entries and writes an entry back as JSON. readBlockedList
 * finds the array and passes each item to fromJson, which has no fallback for id and blockedAt but
 * takes a first name left out as empty and the other fields as unset. One bad item throws and
 * gives up the whole list.
 */
#include "features/blocking/data/api/dto/blocked_user_dto.h"

#include "core/utils/json/json_errors.h"
#include "core/utils/json/json_writer.h"
#include "core/utils/json/strict_json.h"

#include <nlohmann/json.hpp>

namespace talvio {

BlockedUserDto BlockedUserDto::fromJson(const Json& json) {
  const StrictJson read(json, "BlockedUserDto");
  BlockedUserDto dto;
  dto.id = read.string("id");
  dto.blockedAt = read.time("blockedAt").toUTC();
  dto.firstName = read.stringOr("firstName", {});
  dto.lastName = read.optionalString("lastName");
  dto.username = read.optionalString("username");
  dto.avatarThumbUrl = read.optionalString("avatarThumbUrl");
  return dto;
}

Json BlockedUserDto::toJson() const {
  Json json{{"id", id.toStdString()}};
  json_writer::putIfSet(json, "blockedAt", std::optional<QDateTime>(blockedAt));
  json["firstName"] = firstName.toStdString();
  json_writer::putIfSet(json, "lastName", lastName);
  json_writer::putIfSet(json, "username", username);
  json_writer::putIfSet(json, "avatarThumbUrl", avatarThumbUrl);
  return json;
}

QList<BlockedUserDto> readBlockedList(const Json& answer) {
  const Json* list = &answer;
  if (answer.is_object()) {
    const auto data = answer.find("data");
    list = data == answer.end() ? nullptr : &*data;
  }
  // An object without "data" leaves the pointer null and ends here too: {"items": []} throws
  // instead of passing for an empty blocked list.
  if (!list || !list->is_array()) throw JsonFormatError(QStringLiteral("expected a JSON list"));
  QList<BlockedUserDto> entries;
  for (const auto& item : *list) {
    if (!item.is_object()) throw JsonFormatError(QStringLiteral("expected a JSON object"));
    entries.append(BlockedUserDto::fromJson(item));
  }
  return entries;
}

}  // namespace talvio
