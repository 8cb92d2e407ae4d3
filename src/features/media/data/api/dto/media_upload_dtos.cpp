/*
 * Converts the bodies of the media requests between JSON and plain structs. Reading goes through
 * StrictJson, with the media id and the addresses required, while headers and poster may be
 * missing or malformed without failing the answer around them. Writing turns text into UTF-8 and
 * leaves out optional fields that are not set.
 */
#include "features/media/data/api/dto/media_upload_dtos.h"

#include "core/utils/json/json_writer.h"
#include "core/utils/json/lenient_json.h"
#include "core/utils/json/strict_json.h"

#include <nlohmann/json.hpp>

namespace talvio {

namespace {

Json mediaUploadHeadersJson(const StringMap& headers) {
  Json json = Json::object();
  // Assigning by name means a header listed twice is written once, with its last value.
  for (const auto& [name, value] : headers) json[name.toStdString()] = value.toStdString();
  return json;
}

// A method that is absent or null reads as "PUT"; one of another type fails the object.
QString mediaUploadMethod(const StrictJson& read) {
  const auto method = read.optionalString("method");
  return method ? *method : QStringLiteral("PUT");
}

}  // namespace

// Takes a null pointer so that callers can pass the result of find straight in. An object such as
// {"a": "1", "b": 2} gives the single pair a, 1: the number is dropped and not converted.
StringMap stringMapFromJson(const Json* value) {
  StringMap map;
  if (!value || !value->is_object()) return map;
  for (auto it = value->begin(); it != value->end(); ++it) {
    if (it.value().is_string()) {
      map.append({QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>())});
    }
  }
  return map;
}

Json CreateMediaDto::toJson() const {
  using json_writer::putIfSet;
  Json json{{"kind", wireNameOf(kind).toStdString()},
            {"fileName", fileName.toStdString()},
            {"mimeType", mimeType.toStdString()},
            {"sizeBytes", sizeBytes}};
  putIfSet(json, "width", width);
  putIfSet(json, "height", height);
  putIfSet(json, "durationSec", durationSec);
  // A waveform that is set but empty is written as an empty array; only an unset one leaves the
  // key out.
  if (waveform) {
    Json levels = Json::array();
    for (int level : *waveform) levels.push_back(level);
    json["waveform"] = std::move(levels);
  }
  putIfSet(json, "posterSizeBytes", posterSizeBytes);
  return json;
}

PosterUploadDto PosterUploadDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  PosterUploadDto dto;
  dto.uploadUrl = read.string("uploadUrl");
  dto.method = mediaUploadMethod(read);
  dto.headers = stringMapFromJson(read.find("headers"));
  return dto;
}

Json PosterUploadDto::toJson() const {
  return Json{{"uploadUrl", uploadUrl.toStdString()},
              {"method", method.toStdString()},
              {"headers", mediaUploadHeadersJson(headers)}};
}

CreateMediaResponseDto CreateMediaResponseDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  CreateMediaResponseDto dto;
  dto.mediaId = read.string("mediaId");
  dto.uploadUrl = read.string("uploadUrl");
  dto.method = mediaUploadMethod(read);
  dto.headers = stringMapFromJson(read.find("headers"));
  dto.expiresAt = lenientTime(read, "expiresAt");
  // The poster is parsed on its own so that a bad one does not fail the whole answer: the media id
  // and the main address stay usable, and the upload can go on without it.
  if (const Json* poster = read.find("poster")) dto.poster = tryParseDto<PosterUploadDto>(*poster);
  return dto;
}

Json CreateMediaResponseDto::toJson() const {
  using json_writer::putIfSet;
  Json json{{"mediaId", mediaId.toStdString()},
            {"uploadUrl", uploadUrl.toStdString()},
            {"method", method.toStdString()},
            {"headers", mediaUploadHeadersJson(headers)}};
  putIfSet(json, "expiresAt", expiresAt);
  if (poster) json["poster"] = poster->toJson();
  return json;
}

MediaUrlResponseDto MediaUrlResponseDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  MediaUrlResponseDto dto;
  dto.url = read.string("url");
  dto.posterUrl = read.optionalString("posterUrl");
  dto.expiresAt = lenientTime(read, "expiresAt");
  return dto;
}

Json MediaUrlResponseDto::toJson() const {
  using json_writer::putIfSet;
  Json json{{"url", url.toStdString()}};
  putIfSet(json, "posterUrl", posterUrl);
  putIfSet(json, "expiresAt", expiresAt);
  return json;
}

}  // namespace talvio
