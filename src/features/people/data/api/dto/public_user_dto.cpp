/*
 * Turns the backend's user JSON into plain records and back. Each fromJson wraps the object in a
 * StrictJson reader labelled with the type's name and pulls the fields key by key; toJson writes
 * the same keys again. A key that yields no value leaves its optional field unset, and toJson
 * hands such fields to putIfSet. MeResponseDto nests a UserProfileDto, while readUserList checks
 * the shape of a list answer and passes its elements through requireJsonObject to
 * PublicUserDto::fromJson.
 */
#include "features/people/data/api/dto/public_user_dto.h"

#include "core/utils/json/json_errors.h"
#include "core/utils/json/json_writer.h"
#include "core/utils/json/strict_json.h"

#include <nlohmann/json.hpp>

namespace talvio {

namespace {

using json_writer::putIfSet;

// Shifts a present time to UTC, the form the DTOs hold: 12:00 at +02:00 becomes 10:00 UTC. No time
// stays nullopt.
std::optional<QDateTime> utcTime(const StrictJson& read, const char* key) {
  if (auto time = read.optionalTime(key)) return time->toUTC();
  return std::nullopt;
}

}  // namespace

QString PublicUserDto::toString() const { return QStringLiteral("PublicUserDto(%1)").arg(id); }

PublicUserDto PublicUserDto::fromJson(const Json& json) {
  const StrictJson read(json, "PublicUserDto");
  PublicUserDto dto;
  // The id has no fallback here, unlike firstName, which becomes empty text, and isOnline, which
  // becomes false.
  dto.id = read.string("id");
  dto.firstName = read.stringOr("firstName", {});
  dto.lastName = read.optionalString("lastName");
  dto.username = read.optionalString("username");
  dto.jobTitle = read.optionalString("jobTitle");
  dto.avatarUrl = read.optionalString("avatarUrl");
  dto.avatarThumbUrl = read.optionalString("avatarThumbUrl");
  dto.phoneNumber = read.optionalString("phoneNumber");
  dto.isOnline = read.booleanOr("isOnline", false);
  dto.lastSeenAt = utcTime(read, "lastSeenAt");
  dto.banned = read.optionalBoolean("banned");
  dto.status = read.optionalString("status");
  dto.blockedByMe = read.optionalBoolean("blockedByMe");
  return dto;
}

Json PublicUserDto::toJson() const {
  // id, firstName and isOnline are written even when empty or false, since the record has no unset
  // state for them.
  Json json{{"id", id.toStdString()}, {"firstName", firstName.toStdString()}};
  putIfSet(json, "lastName", lastName);
  putIfSet(json, "username", username);
  putIfSet(json, "jobTitle", jobTitle);
  putIfSet(json, "avatarUrl", avatarUrl);
  putIfSet(json, "avatarThumbUrl", avatarThumbUrl);
  putIfSet(json, "phoneNumber", phoneNumber);
  json["isOnline"] = isOnline;
  putIfSet(json, "lastSeenAt", lastSeenAt);
  putIfSet(json, "banned", banned);
  putIfSet(json, "status", status);
  putIfSet(json, "blockedByMe", blockedByMe);
  return json;
}

UserProfileDto UserProfileDto::fromJson(const Json& json) {
  const StrictJson read(json, "UserProfileDto");
  UserProfileDto dto;
  dto.firstName = read.stringOr("firstName", {});
  dto.lastName = read.optionalString("lastName");
  dto.username = read.optionalString("username");
  dto.jobTitle = read.optionalString("jobTitle");
  dto.avatarUrl = read.optionalString("avatarUrl");
  dto.avatarThumbUrl = read.optionalString("avatarThumbUrl");
  dto.isOnline = read.booleanOr("isOnline", false);
  dto.lastSeenAt = utcTime(read, "lastSeenAt");
  return dto;
}

Json UserProfileDto::toJson() const {
  Json json{{"firstName", firstName.toStdString()}};
  putIfSet(json, "lastName", lastName);
  putIfSet(json, "username", username);
  putIfSet(json, "jobTitle", jobTitle);
  putIfSet(json, "avatarUrl", avatarUrl);
  putIfSet(json, "avatarThumbUrl", avatarThumbUrl);
  json["isOnline"] = isOnline;
  putIfSet(json, "lastSeenAt", lastSeenAt);
  return json;
}

QString MeResponseDto::toString() const { return QStringLiteral("MeResponseDto(%1)").arg(id); }

MeResponseDto MeResponseDto::fromJson(const Json& json) {
  const StrictJson read(json, "MeResponseDto");
  MeResponseDto dto;
  dto.id = read.string("id");
  dto.phoneNumber = read.optionalString("phoneNumber");
  // Without a profile object the field stays nullopt, which keeps "no profile" apart from a
  // profile whose fields are all empty.
  if (const Json* profile = read.optionalObject("profile")) dto.profile = UserProfileDto::fromJson(*profile);
  return dto;
}

Json MeResponseDto::toJson() const {
  Json json{{"id", id.toStdString()}};
  putIfSet(json, "phoneNumber", phoneNumber);
  if (profile) json["profile"] = profile->toJson();
  return json;
}

QList<PublicUserDto> readUserList(const Json& answer) {
  // Points into answer instead of copying it. A missing "data" key makes the pointer null, so it
  // ends in the same error as a value that is no array.
  const Json* list = &answer;
  if (answer.is_object()) {
    const auto data = answer.find("data");
    list = data == answer.end() ? nullptr : &*data;
  }
  if (!list || !list->is_array()) throw JsonFormatError(QStringLiteral("expected a JSON list"));
  QList<PublicUserDto> users;
  // One bad element throws out of the loop, so the caller gets the full list in the backend's
  // order or nothing.
  for (const auto& item : *list) users.append(PublicUserDto::fromJson(requireJsonObject(item)));
  return users;
}

// Returns its own argument so that the check can sit inside an expression; the reference is valid
// only as long as answer is.
const Json& requireJsonObject(const Json& answer) {
  if (!answer.is_object()) throw JsonFormatError(QStringLiteral("expected a JSON object"));
  return answer;
}

}  // namespace talvio
