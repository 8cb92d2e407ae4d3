#pragma once

#include "features/voice/domain/voice_audio_source.h"

#include <QHash>

#include <memory>

namespace talvio {

class MediaRepository;

// The user's own recording while its file is on this device, else a local
// file attachment, else the attachment's signed address.
class DeviceVoiceAudioSource final : public VoiceAudioSource {
 public:
  explicit DeviceVoiceAudioSource(std::shared_ptr<MediaRepository> media);

  QCoro::Task<Result<QUrl>> uriFor(QString messageId, Attachment attachment) override;
  QString remember(const QString& clientId, const QString& path) override;

 private:
  std::shared_ptr<MediaRepository> media_;
  QHash<QString, QString> recordings_;
};

}  // namespace talvio
