#pragma once

// From the stored media items that messages, chat photos, shared media and
// search hits embed to the app's attachments.

#include "features/messages/data/api/dto/media_response_dto.h"
#include "features/messages/domain/attachment.h"

#include <QList>
#include <QString>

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

}  // namespace talvio
