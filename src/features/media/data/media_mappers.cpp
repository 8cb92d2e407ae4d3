#include "features/media/data/media_mappers.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace talvio {

QString fallbackMimeType(MediaKindDto kind) {
  switch (kind) {
    case MediaKindDto::image:
      return QStringLiteral("image/jpeg");
    case MediaKindDto::video:
      return QStringLiteral("video/mp4");
    case MediaKindDto::audio:
      return QStringLiteral("audio/mp4");
    default:
      return QStringLiteral("application/octet-stream");
  }
}

Attachment attachmentFromMedia(const MediaResponseDto& media) {
  Attachment attachment;
  attachment.id = media.id;
  attachment.fileName = media.fileName.value_or(QString());
  attachment.mimeType = media.mimeType.value_or(fallbackMimeType(media.kind));
  attachment.sizeBytes = std::max<qint64>(0, media.sizeBytes.value_or(0));
  attachment.width = media.width;
  attachment.height = media.height;
  if (media.durationSec && *media.durationSec >= 0) {
    attachment.duration = std::chrono::milliseconds(std::llround(*media.durationSec * 1000));
  }
  return attachment;
}

QList<double> waveformFromLevels(const std::optional<QList<double>>& levels) {
  QList<double> fractions;
  if (!levels) return fractions;
  for (double level : *levels) fractions.append(std::clamp(level / 31.0, 0.0, 1.0));
  return fractions;
}

}  // namespace talvio
