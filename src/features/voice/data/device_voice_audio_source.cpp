#include "features/voice/data/device_voice_audio_source.h"

#include "features/media/domain/media_repository.h"

#include <QFileInfo>

namespace talvio {

DeviceVoiceAudioSource::DeviceVoiceAudioSource(std::shared_ptr<MediaRepository> media) : media_(std::move(media)) {}

QString DeviceVoiceAudioSource::remember(const QString& clientId, const QString& path) {
  recordings_.insert(clientId, path);
  return path;
}

QCoro::Task<Result<QUrl>> DeviceVoiceAudioSource::uriFor(QString messageId, Attachment attachment) {
  if (const auto it = recordings_.constFind(messageId); it != recordings_.constEnd()) {
    if (QFileInfo(*it).isFile()) co_return Ok{QUrl::fromLocalFile(*it)};
    recordings_.remove(messageId);
  }
  const QUrl given(attachment.url);
  if (given.isLocalFile() && QFileInfo(given.toLocalFile()).isFile()) co_return Ok{given};
  auto resolving = media_->resolveDownload(attachment);
  co_return co_await std::move(resolving);
}

}  // namespace talvio
