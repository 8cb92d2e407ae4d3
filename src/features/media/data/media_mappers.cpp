/*
 * Converts between local files and the media API's records, without I/O or shared state. Before an
 * upload, createMediaDtoFor shapes the request by media kind; afterwards attachmentFromUpload
 * joins the returned id with the file's own details. signedUrlFromDto checks the addresses in an
 * answer before they are used.
 */
#include "features/media/data/media_mappers.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace talvio {

QList<int> levelsFromWaveform(const QList<double>& waveform) {
  if (waveform.isEmpty()) return {0};
  const qsizetype length = waveform.size();
  const qsizetype n = std::min<qsizetype>(length, 128);
  QList<int> levels;
  levels.reserve(n);
  for (qsizetype i = 0; i < n; ++i) {
    // Evenly spaced picks, without averaging: of 300 samples the last one taken is 127 × 300 / 128
    // = 297. Up to 128 samples, n equals length and each one is used.
    const double sample = waveform[(i * length) / n];
    // NaN would pass through std::clamp and has no defined rounding, so it counts as silence. A
    // sample of 0.5 gives 15.5 and so level 16.
    const double clamped = std::isnan(sample) ? 0.0 : std::clamp(sample, 0.0, 1.0);
    levels.append(int(std::lround(clamped * 31)));
  }
  return levels;
}

namespace {

// Whole seconds, rounded up, at least 1; none without a length.
std::optional<qint64> mediaWholeSeconds(const std::optional<std::chrono::microseconds>& duration) {
  if (!duration) return std::nullopt;
  // Cut to whole milliseconds before rounding up: 2001 ms gives 3 s, but 2000.5 ms gives 2 s.
  const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(*duration).count();
  const auto seconds = qint64(std::ceil(double(ms) / 1000.0));
  return std::max<qint64>(1, seconds);
}

}  // namespace

CreateMediaDto createMediaDtoFor(const LocalFile& file, MediaKindDto kind, std::optional<qint64> posterSizeBytes,
                                 const QList<double>& waveform) {
  CreateMediaDto dto;
  dto.fileName = file.fileName;
  dto.mimeType = file.mimeType;
  dto.sizeBytes = file.sizeBytes;
  switch (kind) {
    case MediaKindDto::audio:
      dto.kind = MediaKindDto::audio;
      dto.durationSec = std::min<qint64>(900, mediaWholeSeconds(file.duration).value_or(1));
      dto.waveform = levelsFromWaveform(waveform);
      break;
    case MediaKindDto::video:
      dto.kind = MediaKindDto::video;
      dto.width = file.width;
      dto.height = file.height;
      // Unlike audio, a missing length stays missing and no upper limit applies.
      dto.durationSec = mediaWholeSeconds(file.duration);
      dto.posterSizeBytes = posterSizeBytes;
      break;
    case MediaKindDto::image:
      dto.kind = MediaKindDto::image;
      dto.width = file.width;
      dto.height = file.height;
      break;
    case MediaKindDto::file:
    case MediaKindDto::unknown:
      dto.kind = MediaKindDto::file;
      break;
  }
  return dto;
}

Attachment attachmentFromUpload(const CreateMediaResponseDto& answer, const LocalFile& file) {
  Attachment attachment;
  attachment.id = answer.mediaId;
  attachment.fileName = file.fileName;
  attachment.mimeType = file.mimeType;
  attachment.sizeBytes = file.sizeBytes;
  attachment.width = file.width;
  attachment.height = file.height;
  attachment.duration = file.duration;
  return attachment;
}

std::optional<SignedMediaUrl> signedUrlFromDto(const MediaUrlResponseDto& dto) {
  const QUrl url(dto.url, QUrl::StrictMode);
  if (!url.isValid() || url.scheme().isEmpty()) return std::nullopt;
  SignedMediaUrl signedUrl;
  signedUrl.url = url;
  if (dto.posterUrl) {
    const QUrl poster(*dto.posterUrl, QUrl::StrictMode);
    // A bad poster address is dropped without rejecting the main one.
    if (poster.isValid() && !poster.scheme().isEmpty()) signedUrl.posterUrl = poster;
  }
  signedUrl.expiresAt = dto.expiresAt;
  return signedUrl;
}

}  // namespace talvio
