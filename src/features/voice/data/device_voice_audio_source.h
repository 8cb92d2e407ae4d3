#pragma once

#include "core/network/storage_address.h"
#include "features/voice/domain/voice_audio_source.h"

#include <QHash>

#include <functional>
#include <memory>

namespace talvio {

class MediaRepository;

// The user's own recording while its file is on this device, else a file of
// the attachment that this app staged, else the attachment's signed address
// when the storage rule allows it. A file that a message merely names is
// never played.
class DeviceVoiceAudioSource final : public VoiceAudioSource {
 public:
  // Whether a path is a file this app itself wrote (staged or recorded).
  using OwnFiles = std::function<bool(const QString& path)>;

  DeviceVoiceAudioSource(std::shared_ptr<MediaRepository> media, OwnFiles ownFiles,
                         StorageAddressRule rule = compiledStorageAddressRule());

  QCoro::Task<Result<QUrl>> uriFor(QString messageId, Attachment attachment) override;
  QString remember(const QString& clientId, const QString& path) override;
  void forget(const Attachment& attachment) override;

 private:
  std::shared_ptr<MediaRepository> media_;
  OwnFiles ownFiles_;
  StorageAddressRule rule_;
  QHash<QString, QString> recordings_;
};

}  // namespace talvio
