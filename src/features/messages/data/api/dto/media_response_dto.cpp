/*
 * Converts one media item between its JSON object and MediaResponseDto, and a media kind between
 * its enum value and its wire word. Both directions use the same word table, so a kind is read and
 * written with one spelling. Scalars are read through StrictJson, while the waveform is picked
 * apart by hand so that a bad entry costs only itself and not the whole item.
 */
#include "features/messages/data/api/dto/media_response_dto.h"

#include "core/utils/enum_names.h"
#include "core/utils/json/json_writer.h"
#include "core/utils/json/lenient_json.h"
#include "core/utils/json/strict_json.h"

#include <nlohmann/json.hpp>

namespace talvio {

namespace {
// Only position ties a word to its kind, so the order must stay that of MediaKindDto's
// enumerators.
constexpr std::array<const char*, 5> kKindNames{"IMAGE", "FILE", "AUDIO", "VIDEO", "UNKNOWN"};
}

QString wireNameOf(MediaKindDto kind) { return enumName(kKindNames, kind); }

MediaKindDto mediaKindDtoFromJson(const Json& value) {
  return enumFromJsonWord(kKindNames, value, MediaKindDto::unknown);
}

MediaResponseDto MediaResponseDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  MediaResponseDto dto;
  dto.id = read.string("id");
  // Without a "kind" key the default stays, and toJson then writes "UNKNOWN".
  if (const Json* kind = read.find("kind")) dto.kind = mediaKindDtoFromJson(*kind);
  dto.fileName = read.optionalString("fileName");
  dto.mimeType = read.optionalString("mimeType");
  dto.sizeBytes = read.optionalInteger("sizeBytes");
  dto.width = read.optionalInteger("width");
  dto.height = read.optionalInteger("height");
  dto.durationSec = read.optionalReal("durationSec");
  // For example, [0.2, null, "x", 1] is kept as [0.2, 1.0]. An empty array gives a set but empty
  // list, which toJson writes back as [].
  if (const Json* waveform = read.find("waveform"); waveform && waveform->is_array()) {
    QList<double> levels;
    for (const auto& level : *waveform) {
      if (level.is_number()) levels.append(level.get<double>());
    }
    dto.waveform = std::move(levels);
  }
  dto.url = read.optionalString("url");
  dto.posterUrl = read.optionalString("posterUrl");
  dto.expiresAt = lenientTime(read, "expiresAt");
  return dto;
}

Json MediaResponseDto::toJson() const {
  using json_writer::putIfSet;
  Json json{{"id", id.toStdString()}, {"kind", wireNameOf(kind).toStdString()}};
  putIfSet(json, "fileName", fileName);
  putIfSet(json, "mimeType", mimeType);
  putIfSet(json, "sizeBytes", sizeBytes);
  putIfSet(json, "width", width);
  putIfSet(json, "height", height);
  putIfSet(json, "durationSec", durationSec);
  if (waveform) {
    Json levels = Json::array();
    for (double level : *waveform) levels.push_back(level);
    json["waveform"] = std::move(levels);
  }
  putIfSet(json, "url", url);
  putIfSet(json, "posterUrl", posterUrl);
  putIfSet(json, "expiresAt", expiresAt);
  return json;
}

}  // namespace talvio
