/*
 * Converts shared media items and pages of them between JSON and the DTO structs. Item fields are
 * read through StrictJson, apart from the creation time, which goes through lenientTime, and a
 * page hands its list to SharedMediaItemDtoListConverter. Writing mirrors this: required keys go
 * straight into the object and optional ones through putIfSet.
 */
#include "features/messages/data/api/dto/shared_media_dto.h"

#include "core/utils/json/json_writer.h"
#include "core/utils/json/strict_json.h"

#include <nlohmann/json.hpp>

namespace talvio {

using json_writer::putIfSet;

SharedMediaItemDto SharedMediaItemDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  // The braces fill the struct by position: the two trailing nullopt stand for createdAt and
  // senderId, set just below.
  SharedMediaItemDto dto{read.string("messageId"), read.nested("media", MediaResponseDto::fromJson),
                         read.optionalInteger("seq"), std::nullopt, std::nullopt};
  dto.createdAt = lenientTime(read, "createdAt");
  dto.senderId = read.optionalString("senderId");
  return dto;
}

Json SharedMediaItemDto::toJson() const {
  Json json{{"messageId", messageId.toStdString()}, {"media", media.toJson()}};
  putIfSet(json, "seq", seq);
  putIfSet(json, "createdAt", createdAt);
  putIfSet(json, "senderId", senderId);
  return json;
}

SharedMediaPageDto SharedMediaPageDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  SharedMediaPageDto dto;
  if (const Json* data = read.find("data")) dto.data = SharedMediaItemDtoListConverter::fromJson(*data);
  dto.nextCursor = read.optionalString("nextCursor");
  return dto;
}

Json SharedMediaPageDto::toJson() const {
  Json json{{"data", SharedMediaItemDtoListConverter::toJson(data)}};
  putIfSet(json, "nextCursor", nextCursor);
  return json;
}

}  // namespace talvio
