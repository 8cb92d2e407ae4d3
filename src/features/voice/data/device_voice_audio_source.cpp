/*
 * Chooses what a voice message plays from, trying a remembered recording, then a file on this
 * device, then the address the media repository resolves. remember fills an in-memory map under a
 * client id and uriFor looks up the message id in it, so a recording is found only while the two
 * ids are equal. forget leaves that map alone.
 */
#include "features/voice/data/device_voice_audio_source.h"

#include "core/diagnostics/developer_log.h"
#include "features/media/domain/local_attachment.h"
#include "features/media/domain/media_repository.h"

#include <QFileInfo>

namespace talvio {

DeviceVoiceAudioSource::DeviceVoiceAudioSource(std::shared_ptr<MediaRepository> media, OwnFiles ownFiles,
                                               StorageAddressRule rule)
    : media_(std::move(media)), ownFiles_(std::move(ownFiles)), rule_(rule) {}

QString DeviceVoiceAudioSource::remember(const QString& clientId, const QString& path) {
  recordings_.insert(clientId, path);
  return path;
}

void DeviceVoiceAudioSource::forget(const Attachment& attachment) {
  if (!AttachmentOnDevice::isOnDevice(attachment) && !attachment.id.isEmpty()) media_->forgetUrls({attachment.id});
}

QCoro::Task<Result<QUrl>> DeviceVoiceAudioSource::uriFor(QString messageId, Attachment attachment) {
  if (const auto it = recordings_.constFind(messageId); it != recordings_.constEnd()) {
    if (QFileInfo(*it).isFile()) co_return Ok{QUrl::fromLocalFile(*it)};
    // The file is gone: the entry is dropped and the attachment decides instead.
    recordings_.remove(messageId);
  }
  if (AttachmentOnDevice::isOnDevice(attachment)) {
    const std::optional<QString> path = AttachmentOnDevice::localPath(attachment);
    // Without an ownFiles_ check every local path is refused, and a refused path ends here instead
    // of going on to the repository.
    if (path && ownFiles_ && ownFiles_(*path)) co_return Ok{QUrl::fromLocalFile(*path)};
    co_return Err{AppFailure::notFound()};
  }
  auto resolving = media_->resolveDownload(attachment);
  const Result<QUrl> resolved = co_await std::move(resolving);
  // Only a resolved address is checked; a failure goes back to the caller as it came.
  if (const auto* address = resolved.ok(); address && !isAllowedStorageAddress(address->value, rule_)) {
    developerLog(QStringLiteral("talvio.voice"), LogLevel::warning,
                 QStringLiteral("a voice message's address is not one storage may have"));
    co_return Err{AppFailure::unknown(QStringLiteral("storage address refused"))};
  }
  co_return resolved;
}

}  // namespace talvio
