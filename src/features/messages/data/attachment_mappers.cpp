/*
 * Turns embedded media items and waveform levels from the server into the app's attachment values.
 * Numbers out of range are dropped rather than passed on, so the arithmetic here works on bounded
 * input.
 */
#include "features/messages/data/attachment_mappers.h"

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
    case MediaKindDto::file:
    case MediaKindDto::unknown:
      return QStringLiteral("application/octet-stream");
  }
  return QStringLiteral("application/octet-stream");
}

namespace {

// What a sender can claim is checked before any arithmetic: numbers outside
// these bounds are no size, side or length at all.
constexpr qint64 kWireLargestSize = qint64(1) << 50;
constexpr qint64 kWireLargestSide = 1'000'000;
// One week, 604,800 seconds; it also keeps the conversion to milliseconds far inside the range of
// llround.
constexpr double kWireLongestSeconds = 7 * 24 * 3600;

std::optional<qint64> wireSide(const std::optional<qint64>& side) {
  if (!side || *side < 1 || *side > kWireLargestSide) return std::nullopt;
  return side;
}

}  // namespace

Attachment attachmentFromMedia(const MediaResponseDto& media) {
  Attachment attachment;
  attachment.id = media.id;
  attachment.fileName = media.fileName.value_or(QString());
  attachment.mimeType = media.mimeType.value_or(fallbackMimeType(media.kind));
  // A size above the limit becomes 0, just like a missing or negative one.
  const qint64 size = media.sizeBytes.value_or(0);
  attachment.sizeBytes = size < 0 || size > kWireLargestSize ? 0 : size;
  attachment.width = wireSide(media.width);
  attachment.height = wireSide(media.height);
  // The finite check keeps NaN and infinity away from llround. A length of 1.5 becomes 1500 ms,
  // and 0 is kept as a real duration.
  if (media.durationSec && std::isfinite(*media.durationSec) && *media.durationSec >= 0 &&
      *media.durationSec <= kWireLongestSeconds) {
    attachment.duration = std::chrono::milliseconds(std::llround(*media.durationSec * 1000));
  }
  return attachment;
}

QList<double> waveformFromLevels(const std::optional<QList<double>>& levels) {
  QList<double> fractions;
  if (!levels) return fractions;
  // A level of 15.5 gives 0.5, while 40 is clamped to 1 and -3 to 0.
  for (double level : *levels) fractions.append(std::clamp(level / 31.0, 0.0, 1.0));
  return fractions;
}

}  // namespace talvio
