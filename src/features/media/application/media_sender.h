#pragma once

#include "core/di/provider.h"
#include "core/domain/result.h"
#include "features/media/domain/local_file.h"
#include "features/media/domain/location_found.h"
#include "features/media/domain/media_kind.h"
#include "features/media/domain/media_send_report.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace talvio {

class ImageCompressor;
class MessageRepository;
class MediaStaging;
class VideoProbe;

// Turns picked, dropped, previewed and recorded files into outgoing messages:
// the kind of each file, the size limits, a staged copy of every file (photos
// compressed), albums of at most 10, and one report of what was refused. It
// never uploads: the outbox does, through the attachment uploader.
class MediaSender {
 public:
  static constexpr int kAlbumSlice = 10;

  struct Inputs {
    std::shared_ptr<MessageRepository> messages;
    std::shared_ptr<MediaStaging> staging;
    // Without one, photos go as files.
    std::shared_ptr<ImageCompressor> compressor{};
    // Without one, videos go as files.
    std::shared_ptr<VideoProbe> probe{};
    bool mixedAlbums = false;
    // New client ids (random UUIDs unless a test says otherwise).
    std::function<QString()> newClientId{};
    // The folder under which picked copies live ("" for the platform's
    // temporary directory); a copy from there is deleted once staged.
    QString temporaryDirectory{};
  };

  explicit MediaSender(Inputs inputs);

  // One message per file; the reply target and the caption go with the first
  // message queued.
  QCoro::Task<MediaSendReport> send(QString chatId, QList<LocalFile> files, bool asFiles,
                                    std::optional<QString> replyTo, std::optional<QString> caption = {});
  // Photos and videos grouped into albums of at most 10 (one kind per album
  // unless the backend takes mixed ones), other files after them as files.
  // Each item's position is its place in the caller's selection.
  QCoro::Task<MediaSendReport> sendAlbum(QString chatId, QList<std::pair<int, LocalFile>> items,
                                         std::optional<QString> caption, std::optional<QString> replyTo);
  // A recorded voice message; the new message's client id.
  QCoro::Task<Result<QString>> sendVoice(QString chatId, LocalFile recording, std::chrono::microseconds duration,
                                         std::optional<QString> replyTo, QList<double> waveform);
  // A found position; the new message's client id at once.
  QString sendLocation(QString chatId, LocationFound location, std::optional<QString> replyTo);

  // The trimmed caption, or none when absent or blank.
  static std::optional<QString> captionOf(const std::optional<QString>& text);

 private:
  struct Staged;
  QCoro::Task<std::optional<LocalFile>> stage(QString clientId, LocalFile file, MediaKind kind,
                                              std::optional<int> slot);
  QString newClientId() const;
  void forgetPickedCopy(const LocalFile& file) const;

  Inputs in_;
};

// The one sender, rebuilt when its collaborators or the capabilities change.
extern const Provider<std::shared_ptr<MediaSender>> mediaSenderProvider;

// The last part of a name given with a path ("a/b\c.png" gives "c.png").
QString baseNameOf(const QString& name);

}  // namespace talvio
