#pragma once

// From the stored media items that other records embed to the app's attachments.

#include "features/media/data/api/dto/media_response_dto.h"
#include "features/media/data/api/dto/media_upload_dtos.h"
#include "features/media/domain/local_file.h"
#include "features/messages/domain/attachment.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace talvio {

// The MIME type assumed when the server gives none.
QString fallbackMimeType(MediaKindDto kind);

// The attachment of an embedded item: its id, an empty url (downloads ask for
// a fresh signed URL by id), its name, type, size (0 when missing or
// negative), width, height and duration (none when missing or negative).
Attachment attachmentFromMedia(const MediaResponseDto& media);

// Server waveform levels (0 to 31) as fractions clamped to 0..1; none is empty.
QList<double> waveformFromLevels(const std::optional<QList<double>>& levels);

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
