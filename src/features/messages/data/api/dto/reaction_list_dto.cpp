/*
 * Reads and writes the list of users who reacted, with its paging data. The response hands "data"
 * and "meta" to lenient converters, which build on the stricter fromJson of the records above it;
 * within one entry the user and the emoji are required and only the time may be unreadable.
 */
#include "features/messages/data/api/dto/reaction_list_dto.h"

#include "core/utils/json/json_writer.h"
#include "core/utils/json/strict_json.h"

#include <nlohmann/json.hpp>

namespace talvio {

using json_writer::putIfSet;

PaginationMetaDto PaginationMetaDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  PaginationMetaDto dto;
  // The fallbacks repeat the member defaults of the record, so {} reads as page 1 of 1 with a
  // total of 0. Change both together.
  dto.total = read.integerOr("total", 0);
  dto.page = read.integerOr("page", 1);
  dto.limit = read.integerOr("limit", 0);
  dto.totalPages = read.integerOr("totalPages", 1);
  return dto;
}

Json PaginationMetaDto::toJson() const {
  return Json{{"total", total}, {"page", page}, {"limit", limit}, {"totalPages", totalPages}};
}

ReactionUserInfoDto ReactionUserInfoDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  ReactionUserInfoDto dto;
  dto.id = read.string("id");
  dto.name = read.stringOr("name", {});
  dto.avatar = read.optionalString("avatar");
  return dto;
}

Json ReactionUserInfoDto::toJson() const {
  Json json{{"id", id.toStdString()}, {"name", name.toStdString()}};
  putIfSet(json, "avatar", avatar);
  return json;
}

ReactionUserDto ReactionUserDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  // Braced initialisation runs left to right, so a bad user is reported before a bad emoji.
  ReactionUserDto dto{read.nested("user", ReactionUserInfoDto::fromJson), read.string("emoji"), std::nullopt};
  dto.createdAt = lenientTime(read, "createdAt");
  return dto;
}

Json ReactionUserDto::toJson() const {
  Json json{{"user", user.toJson()}, {"emoji", emoji.toStdString()}};
  putIfSet(json, "createdAt", createdAt);
  return json;
}

ReactionListResponseDto ReactionListResponseDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  ReactionListResponseDto dto;
  // A missing "data" leaves the list empty and a missing "meta" leaves meta unset; neither raises.
  if (const Json* data = read.find("data")) dto.data = ReactionUserDtoListConverter::fromJson(*data);
  if (const Json* meta = read.find("meta")) dto.meta = PaginationMetaDtoConverter::fromJson(*meta);
  return dto;
}

Json ReactionListResponseDto::toJson() const {
  Json json{{"data", ReactionUserDtoListConverter::toJson(data)}};
  putIfSet(json, "meta", PaginationMetaDtoConverter::toJson(meta));
  return json;
}

}  // namespace talvio
