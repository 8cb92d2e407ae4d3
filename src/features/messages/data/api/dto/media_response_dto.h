#pragma once

#include "core/utils/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace talvio {

// The wire kind of a media item; any unknown word reads as unknown.
enum class MediaKindDto { image, file, audio, video, unknown };
// "IMAGE", "FILE", "AUDIO", "VIDEO", "UNKNOWN".
QString wireNameOf(MediaKindDto kind);
MediaKindDto mediaKindDtoFromJson(const Json& value);

// One stored media item, as messages, chat photos, shared media and search
// hits embed it.
struct MediaResponseDto {
  static constexpr const char* kTypeName = "MediaResponseDto";

  QString id;
  MediaKindDto kind = MediaKindDto::unknown;
  std::optional<QString> fileName;
  std::optional<QString> mimeType;
  std::optional<qint64> sizeBytes;
  std::optional<qint64> width;
  std::optional<qint64> height;
  std::optional<double> durationSec;
  // The numeric entries of a "waveform" array; none when it is not an array.
  std::optional<QList<double>> waveform;
  std::optional<QString> url;
  std::optional<QString> posterUrl;
  std::optional<QDateTime> expiresAt;

  bool operator==(const MediaResponseDto&) const = default;
  QString toString() const { return QStringLiteral("MediaResponseDto(%1)").arg(id); }

  // Raises JsonFieldError on a missing "id" or a scalar of the wrong type.
  static MediaResponseDto fromJson(const Json& json);
  Json toJson() const;
};

}  // namespace talvio
