#pragma once

#include "core/di/family.h"
#include "core/di/stream_provider.h"
#include "features/media/domain/album_upload_state.h"
#include "features/messages/domain/message.h"

#include <QString>

#include <optional>

namespace talvio {

// A message's upload fraction (0..1), none while it does not upload; kept
// while a bubble watches it.
extern const StreamFamily<QString, std::optional<double>> uploadProgressProvider;
// An album message's item states, none for anything else; kept while a bubble
// watches it.
extern const StreamFamily<QString, std::optional<AlbumUploadState>> albumUploadProvider;

// Whether a message still uploads: sending, with a file still on this device.
bool isUploading(const Message& message);

}  // namespace talvio
