#pragma once

#include "core/domain/result.h"
#include "core/utils/reactive/stream.h"
#include "features/stickers/domain/sticker.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

namespace talvio {

// The organisation's sticker packs, the user's recent stickers and the sticker
// images. Failures are returned, never thrown.
class StickerRepository {
 public:
  virtual ~StickerRepository() = default;

  // Every pack (catalogue and own sets), each with isEnabledForMe.
  virtual Stream<QList<StickerPack>> watchPacks() = 0;
  // The user's recent stickers in the backend's order.
  virtual Stream<QList<Sticker>> watchRecentStickers() = 0;
  // The bytes of a sticker image, named by its sticker image URI.
  virtual QCoro::Task<Result<QByteArray>> stickerImage(QString uri) = 0;
  virtual QCoro::Task<Result<void>> setPackEnabled(QString packId, bool enabled) = 0;
  virtual QCoro::Task<> dispose() = 0;
};

}  // namespace talvio
