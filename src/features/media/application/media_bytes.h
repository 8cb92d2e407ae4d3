#pragma once

#include "core/di/family.h"
#include "core/domain/result.h"
#include "features/media/domain/media_kind.h"
#include "features/messages/domain/attachment.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>

namespace talvio {

class MediaMemoryCache;
class MediaRepository;

// The key of one attachment variant's bytes: by id, or by the whole
// attachment when it has no id.
struct MediaBytesKey {
  Attachment attachment;
  MediaVariant variant = MediaVariant::thumbnail;

  bool operator==(const MediaBytesKey& other) const;
  std::size_t hash() const;
  QString toString() const;
};

// The bytes of an attachment variant: from the memory cache (an original
// serves as a thumbnail), else downloaded and kept there. Disposed when nobody
// watches; a download stops with it. A failure stays until invalidated.
extern const FutureFamily<MediaBytesKey, Result<QByteArray>> mediaBytesProvider;

// An attachment's original bytes: its local file, the memory cache, or a
// download (kept in the cache).
QCoro::Task<Result<QByteArray>> fetchMediaBytes(std::shared_ptr<MediaRepository> media,
                                               std::shared_ptr<MediaMemoryCache> cache, Attachment attachment);

}  // namespace talvio

template <>
struct std::hash<talvio::MediaBytesKey> {
  std::size_t operator()(const talvio::MediaBytesKey& key) const noexcept { return key.hash(); }
};
