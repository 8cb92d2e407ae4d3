#pragma once

#include "core/utils/reactive/stream_controller.h"
#include "features/media/domain/album_upload_state.h"
#include "features/media/domain/local_file.h"
#include "features/media/domain/media_kind.h"
#include "features/media/domain/media_uploads.h"
#include "features/messages/data/attachment_uploader.h"
#include "features/messages/domain/message.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace talvio {

class MediaMemoryCache;
class MediaRepository;
class MediaStaging;
class OnlineSignal;
class Outbox;

// Uploads the staged files of outgoing messages before the outbox posts them,
// album item by album item (the outbox writes each finished item back at once,
// so that a restart or a failure never uploads it again), and tells the screens
// how far each message got. It moves bytes only: what a queued message becomes
// is the outbox's to write. One object serves the outbox (AttachmentUploader)
// and the screens (MediaUploads).
class OutboxAttachmentUploader final : public AttachmentUploader,
                                       public MediaUploads,
                                       public std::enable_shared_from_this<OutboxAttachmentUploader> {
 public:
  struct Inputs {
    std::shared_ptr<MediaRepository> media;
    std::shared_ptr<Outbox> outbox;
    std::shared_ptr<MediaMemoryCache> memory;
    std::shared_ptr<const OnlineSignal> online;
    // Sends a message again (after its failed items were removed); completes
    // once the retry has started.
    std::function<QCoro::Task<>(QString)> retry;
    std::shared_ptr<MediaStaging> staging;
  };

  static std::shared_ptr<OutboxAttachmentUploader> create(Inputs inputs);
  ~OutboxAttachmentUploader() override;

  // AttachmentUploader
  QCoro::Task<UploadStep> upload(OutgoingMessage message) override;
  QCoro::Task<> release(QString clientId) override;
  QCoro::Task<> releaseAllExcept(QSet<QString> clientIds) override;

  // MediaUploads
  QCoro::Task<Result<void>> cancel(QString clientId) override;
  QCoro::Task<Result<void>> removeFailedItems(QString clientId) override;
  Stream<std::optional<double>> watchProgress(QString clientId) override;
  Stream<std::optional<AlbumUploadState>> watchAlbum(QString clientId) override;

  // The album state of a stored message (none, or no album: none).
  std::optional<AlbumUploadState> albumStateOf(const std::optional<Message>& message) const;
  std::optional<double> progressOf(const QString& clientId) const;

  // Stops every transfer (their uploads give "deferred") and every stream.
  void dispose();

 private:
  struct Sent {
    Attachment attachment;
  };
  struct Stopped {
    UploadStep step;
  };
  using Transfer = std::variant<Sent, Stopped>;
  struct ActiveUpload;
  struct AlbumPass {
    std::optional<QString> current;
    std::optional<double> fraction;
    QSet<QString> done;
    QSet<QString> failed;
  };

  explicit OutboxAttachmentUploader(Inputs inputs);

  QCoro::Task<UploadStep> uploadSingle(OutgoingMessage message, Attachment attachment);
  QCoro::Task<UploadStep> uploadAlbum(OutgoingMessage message);
  QCoro::Task<Transfer> transfer(QString clientId, LocalFile file, std::function<void(double)> onFraction,
                                 UploadPurpose purpose, QList<double> waveform);
  QCoro::Task<bool> keep(OutgoingMessage working, std::shared_ptr<std::atomic<bool>> cancelled);
  QCoro::Task<> rememberPicture(Attachment uploaded, QString stagedPath);
  void reportAlbum(const QString& clientId, const AlbumPass& pass, const OutgoingMessage& working);
  void setProgress(const QString& clientId, double fraction);
  void clearProgress(const QString& clientId);
  void changed(const QString& clientId);
  bool isOnline() const;
  std::shared_ptr<std::atomic<bool>> cancelFlagOf(const QString& clientId);

  Inputs in_;
  QHash<QString, double> progress_;
  QHash<QString, std::shared_ptr<ActiveUpload>> active_;
  QHash<QString, std::shared_ptr<AlbumPass>> passes_;
  // Only grows: a cancelled message is never uploaded again by this uploader.
  QSet<QString> cancelled_;
  // Read by the store's worker inside the keep transaction.
  QHash<QString, std::shared_ptr<std::atomic<bool>>> cancelFlags_;
  // Messages whose files are all uploaded and that are on their way out: no
  // longer cancelled, until released.
  QSet<QString> ready_;
  StreamController<QString> changes_;
  bool disposed_ = false;
};

}  // namespace talvio
