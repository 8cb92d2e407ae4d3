/*
 * Turns the JSON of a chat's detail, its members pages and its per-user settings into plain value
 * structs and back. A fromJson reads through a StrictJson made with the type's kTypeName and keeps
 * or supplies a default where a key may be missing, and toJson writes the same keys, leaving unset
 * optionals to putIfSet. The detail and the members page share ChatMemberDto as their row type.
 * Both hash methods are built on toJson, so a change to what is written also changes what is
 * hashed.
 */
#include "features/chats/data/api/dto/chat_detail_dto.h"

#include "core/utils/json/json_writer.h"
#include "core/utils/json/strict_json.h"

#include <nlohmann/json.hpp>

namespace talvio {

using json_writer::putIfSet;

ChatMemberDto ChatMemberDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  ChatMemberDto dto;
  dto.id = read.string("id");
  dto.name = read.stringOr("name", {});
  dto.username = read.optionalString("username");
  dto.jobTitle = read.optionalString("jobTitle");
  dto.avatar = read.optionalString("avatar");
  // A role that isn't found keeps the struct's default, member, while a word that is present but
  // not listed becomes unknown: "GUEST" reads as unknown, not as member.
  if (const Json* role = read.find("role")) dto.role = chatRoleDtoFromJson(*role);
  dto.joinedAt = lenientTime(read, "joinedAt");
  dto.isOnline = read.booleanOr("isOnline", false);
  dto.lastSeenAt = lenientTime(read, "lastSeenAt");
  dto.banned = read.booleanOr("banned", false);
  return dto;
}

Json ChatMemberDto::toJson() const {
  // nlohmann reads a braced list made up only of pairs that begin with a string as an object.
  // Adding an element of another shape here would turn the whole value into an array.
  Json json{{"id", id.toStdString()}, {"name", name.toStdString()}};
  putIfSet(json, "username", username);
  putIfSet(json, "jobTitle", jobTitle);
  putIfSet(json, "avatar", avatar);
  json["role"] = wireNameOf(role).toStdString();
  putIfSet(json, "joinedAt", joinedAt);
  json["isOnline"] = isOnline;
  putIfSet(json, "lastSeenAt", lastSeenAt);
  json["banned"] = banned;
  return json;
}

// Hashes the dumped JSON text, so the cost grows with the member list. A field added to the struct
// but not to toJson would count in the defaulted operator== and yet leave the hash unchanged.
std::size_t ChatDetailDto::hash() const { return std::hash<std::string>{}(toJson().dump()); }

ChatDetailDto ChatDetailDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  ChatDetailDto dto;
  dto.id = read.string("id");
  // rawOrNull gives the enum reader a value to look at even without the key, so a missing type
  // ends as unknown instead of raising.
  dto.type = chatTypeDtoFromJson(lenient_detail::rawOrNull(read, "type"));
  dto.title = read.optionalString("title");
  dto.description = read.optionalString("description");
  dto.photo = lenientObject<MediaResponseDto>(read, "photo");
  dto.createdAt = lenientTime(read, "createdAt");
  // There is no default here, unlike a member's role: when the key isn't found, myRole stays unset
  // and toJson leaves it out.
  if (const Json* role = read.find("myRole")) dto.myRole = chatRoleDtoFromJson(*role);
  dto.membersCount = read.integerOr("membersCount", 0);
  // The fallbacks on these lines repeat the initializers in the struct, so change both together.
  dto.onlyAdminsCanAddMembers = read.booleanOr("onlyAdminsCanAddMembers", true);
  dto.onlyAdminsCanPin = read.booleanOr("onlyAdminsCanPin", false);
  dto.pinnedCount = read.integerOr("pinnedCount", 0);
  dto.pinsUpdatedAt = lenientTime(read, "pinsUpdatedAt");
  dto.members = lenientList<ChatMemberDto>(read, "members");
  return dto;
}

Json ChatDetailDto::toJson() const {
  Json json{{"id", id.toStdString()}, {"type", wireNameOf(type).toStdString()}};
  putIfSet(json, "title", title);
  putIfSet(json, "description", description);
  putIfSet(json, "photo", LenientObjectConverter<MediaResponseDto>::toJson(photo));
  putIfSet(json, "createdAt", createdAt);
  if (myRole) json["myRole"] = wireNameOf(*myRole).toStdString();
  json["membersCount"] = membersCount;
  json["onlyAdminsCanAddMembers"] = onlyAdminsCanAddMembers;
  json["onlyAdminsCanPin"] = onlyAdminsCanPin;
  json["pinnedCount"] = pinnedCount;
  putIfSet(json, "pinsUpdatedAt", pinsUpdatedAt);
  // Assigned directly rather than through putIfSet, so the key is written for an empty list as
  // well.
  json["members"] = ChatMemberDtoListConverter::toJson(members);
  return json;
}

ChatMemberListResponseDto ChatMemberListResponseDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  ChatMemberListResponseDto dto;
  dto.data = lenientList<ChatMemberDto>(read, "data");
  dto.meta = lenientObject<PaginationMetaDto>(read, "meta");
  return dto;
}

Json ChatMemberListResponseDto::toJson() const {
  Json json{{"data", ChatMemberDtoListConverter::toJson(data)}};
  putIfSet(json, "meta", PaginationMetaDtoConverter::toJson(meta));
  return json;
}

std::size_t ChatSettingsDto::hash() const { return std::hash<std::string>{}(toJson().dump()); }

ChatSettingsDto ChatSettingsDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  ChatSettingsDto dto;
  dto.muted = read.booleanOr("muted", false);
  dto.mutedUntil = lenientTime(read, "mutedUntil");
  dto.pinned = read.booleanOr("pinned", false);
  dto.archived = read.booleanOr("archived", false);
  return dto;
}

Json ChatSettingsDto::toJson() const {
  Json json{{"muted", muted}};
  putIfSet(json, "mutedUntil", mutedUntil);
  json["pinned"] = pinned;
  json["archived"] = archived;
  return json;
}

}  // namespace talvio
