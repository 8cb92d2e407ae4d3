#pragma once

// Between the app's files and attachments and the media API's upload and
// address records.

#include "features/media/data/api/dto/media_upload_dtos.h"
#include "features/media/domain/local_file.h"
#include "features/messages/domain/attachment.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace talvio {

// A recorded waveform as the levels sent: [0] for none; otherwise at most 128
// samples taken at floor(i × length ÷ n), each clamped to 0..1, times 31,
// rounded half away from zero.
QList<int> levelsFromWaveform(const QList<double>& waveform);

// The upload request for a file: audio with its length (1..900 s, 1 without
// one) and waveform; video with its size, length and poster size; image with
// its size; anything else as a plain file.
CreateMediaDto createMediaDtoFor(const LocalFile& file, MediaKindDto kind, std::optional<qint64> posterSizeBytes,
                                 const QList<double>& waveform);

// The attachment of a finished upload: the new media id, an empty url, the
// rest from the uploaded file.
Attachment attachmentFromUpload(const CreateMediaResponseDto& answer, const LocalFile& file);

// One signed address of a media item.
struct SignedMediaUrl {
  QUrl url;
  std::optional<QUrl> posterUrl;
  std::optional<QDateTime> expiresAt;

  bool operator==(const SignedMediaUrl&) const = default;
};

// None when "url" does not parse or has no scheme.
std::optional<SignedMediaUrl> signedUrlFromDto(const MediaUrlResponseDto& dto);

}  // namespace talvio
