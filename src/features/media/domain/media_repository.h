#pragma once

#include "core/domain/result.h"
#include "core/utils/reactive/stream.h"
#include "features/media/domain/local_file.h"
#include "features/media/domain/media_kind.h"
#include "features/media/domain/media_transfer.h"
#include "features/messages/domain/attachment.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

namespace talvio {

// The one way media bytes move: uploads through pre-signed storage addresses
// that the API hands out, downloads through signed addresses asked for by id.
// Streams are single-subscription and cold: nothing happens until one is
// listened to; cancelling the subscription cancels the transfer, after which
// no further event comes.
class MediaRepository {
 public:
  virtual ~MediaRepository() = default;

  // Zero or more UploadInProgress, then one UploadDone or UploadFailed.
  virtual Stream<UploadProgress> upload(LocalFile file, UploadPurpose purpose, QList<double> waveform = {}) = 0;
  // Zero or more DownloadInProgress, then one DownloadDone or DownloadFailed.
  virtual Stream<DownloadProgress> download(Attachment attachment, MediaVariant variant) = 0;
  // The original into the file at `path`, streamed (never whole in memory);
  // ends with a DownloadDone without bytes once the file is complete.
  virtual Stream<DownloadProgress> downloadToFile(Attachment attachment, QString path) = 0;
  // A URI to play or open the original: the file of an attachment still on
  // the device, else its signed address.
  virtual QCoro::Task<Result<QUrl>> resolveDownload(Attachment attachment) = 0;
  // Drops the cached signed addresses of these media ids.
  virtual void forgetUrls(const QSet<QString>& mediaIds) = 0;
};

}  // namespace talvio
