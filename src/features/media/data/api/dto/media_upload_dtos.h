#pragma once

#include "core/utils/json/json.h"
#include "features/messages/data/api/dto/media_response_dto.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>

namespace talvio {

// Headers as the backend names them, in order; only string values are kept.
using StringMap = QList<std::pair<QString, QString>>;

// Body of the upload request (written only).
struct CreateMediaDto {
  MediaKindDto kind = MediaKindDto::file;
  QString fileName;
  QString mimeType;
  qint64 sizeBytes = 0;
  std::optional<qint64> width;
  std::optional<qint64> height;
  std::optional<qint64> durationSec;
  std::optional<QList<int>> waveform;
  std::optional<qint64> posterSizeBytes;

  bool operator==(const CreateMediaDto&) const = default;
  // "kind", "fileName", "mimeType", "sizeBytes", then the others only when set.
  Json toJson() const;
};

// Where a video's poster goes.
struct PosterUploadDto {
  static constexpr const char* kTypeName = "PosterUploadDto";
  QString uploadUrl;
  // Absent or null reads as "PUT".
  QString method = QStringLiteral("PUT");
  StringMap headers;

  bool operator==(const PosterUploadDto&) const = default;
  static PosterUploadDto fromJson(const Json& json);
  Json toJson() const;
};

// Answer to the upload request.
struct CreateMediaResponseDto {
  static constexpr const char* kTypeName = "CreateMediaResponseDto";
  QString mediaId;
  QString uploadUrl;
  QString method = QStringLiteral("PUT");
  StringMap headers;
  std::optional<QDateTime> expiresAt;
  // Absent, null, not an object or unreadable: none.
  std::optional<PosterUploadDto> poster;

  bool operator==(const CreateMediaResponseDto&) const = default;
  static CreateMediaResponseDto fromJson(const Json& json);
  Json toJson() const;
};

// Answer to the signed-address request.
struct MediaUrlResponseDto {
  static constexpr const char* kTypeName = "MediaUrlResponseDto";
  QString url;
  std::optional<QString> posterUrl;
  std::optional<QDateTime> expiresAt;

  bool operator==(const MediaUrlResponseDto&) const = default;
  static MediaUrlResponseDto fromJson(const Json& json);
  Json toJson() const;
};

// A JSON object's string-valued entries in order; anything else gives none.
StringMap stringMapFromJson(const Json* value);

}  // namespace talvio
