#pragma once

#include "core/domain/result.h"
#include "core/utils/reactive/stream.h"
#include "features/media/domain/album_upload_state.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace talvio {

// What screens see of the uploads of outgoing messages.
class MediaUploads {
 public:
  virtual ~MediaUploads() = default;
  // Stops the message's upload and removes the message. Not found when it is
  // no longer sending, or when its files are all uploaded already (it is about
  // to be sent; the bubble then says it has been).
  virtual QCoro::Task<Result<void>> cancel(QString clientId) = 0;
  // Drops the items of a failed album that never reached the server and sends
  // the rest again.
  virtual QCoro::Task<Result<void>> removeFailedItems(QString clientId) = 0;
  // The message's upload fraction (0..1), none while it does not upload; the
  // current value first, then every change.
  virtual Stream<std::optional<double>> watchProgress(QString clientId) = 0;
  // The album's item states, none for a message that is not an album (or is
  // gone); the current value first, then distinct changes.
  virtual Stream<std::optional<AlbumUploadState>> watchAlbum(QString clientId) = 0;
};

}  // namespace talvio
