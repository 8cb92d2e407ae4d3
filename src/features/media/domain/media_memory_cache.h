#pragma once

#include "features/media/domain/media_kind.h"
#include "features/messages/domain/attachment.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

namespace talvio {

// Media bytes held in memory by attachment id and variant.
class MediaMemoryCache {
 public:
  virtual ~MediaMemoryCache() = default;
  // The bytes, now the most recently used; none on a miss.
  virtual std::optional<QByteArray> read(const Attachment& attachment, MediaVariant variant) = 0;
  virtual void write(const Attachment& attachment, MediaVariant variant, const QByteArray& bytes) = 0;
  // Removes every variant of these media ids.
  virtual void evict(const QSet<QString>& mediaIds) = 0;
  virtual void clear() = 0;
};

}  // namespace talvio
