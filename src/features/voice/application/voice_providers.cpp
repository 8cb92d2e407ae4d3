/*
 * Binds the voice interfaces to the classes that implement them on this device. The recorder and
 * the player are disposed along with their providers, and the recorder also when the application
 * quits. The audio source is put together from the file store, the staging area and the media
 * repository, which it watches.
 */
#include "features/voice/application/voice_providers.h"

#include "features/media/application/media_providers.h"
#include "features/media/domain/media_staging.h"
#include "features/voice/data/device_voice_audio_source.h"
#include "features/voice/data/mpv_voice_player.h"
#include "features/voice/data/record_voice_recorder.h"
#include "features/voice/data/temp_dir_voice_file_store.h"

#include <QCoreApplication>

namespace talvio {

const Provider<std::shared_ptr<VoiceRecorder>> voiceRecorderProvider{
    QStringLiteral("voiceRecorderProvider"), [](Ref& ref) -> std::shared_ptr<VoiceRecorder> {
      auto recorder = std::make_shared<RecordVoiceRecorder>();
      // Quitting mid-recording stops the input and drops the unfinished file.
      auto quitting = std::make_shared<QObject>();
      // Without an application object there is no quit signal to connect to.
      if (QCoreApplication* app = QCoreApplication::instance()) {
        // The plain object is the context of the connection: Qt drops the connection when it is
        // destroyed. The weak pointer keeps the connection from holding the recorder alive.
        QObject::connect(app, &QCoreApplication::aboutToQuit, quitting.get(),
                         [weak = std::weak_ptr<RecordVoiceRecorder>(recorder)] {
                           if (auto alive = weak.lock()) alive->dispose();
                         });
      }
      // Holding the context object here keeps the connection for as long as the provider lives. A
      // quit followed by this disposal calls dispose twice, so the recorder has to bear that.
      ref.onDispose([recorder, quitting] { recorder->dispose(); });
      return recorder;
    }};

const Provider<std::shared_ptr<VoicePlayer>> voicePlayerProvider{QStringLiteral("voicePlayerProvider"),
                                                                 [](Ref& ref) -> std::shared_ptr<VoicePlayer> {
                                                                   auto player = std::make_shared<MpvVoicePlayer>();
                                                                   // The captured pointer keeps the player alive until
                                                                   // its disposal has run.
                                                                   ref.onDispose([player] { player->dispose(); });
                                                                   return player;
                                                                 }};

const Provider<std::shared_ptr<VoiceFileStore>> voiceFileStoreProvider{
    QStringLiteral("voiceFileStoreProvider"),
    [](Ref&) -> std::shared_ptr<VoiceFileStore> { return std::make_shared<TempDirVoiceFileStore>(); }};

const Provider<std::shared_ptr<VoiceAudioSource>> voiceAudioSourceProvider{
    QStringLiteral("voiceAudioSourceProvider"), [](Ref& ref) -> std::shared_ptr<VoiceAudioSource> {
      std::shared_ptr<VoiceFileStore> recordings = ref.watch(voiceFileStoreProvider);
      std::shared_ptr<MediaStaging> staging = ref.watch(mediaStagingProvider);
      return std::make_shared<DeviceVoiceAudioSource>(
          ref.watch(mediaRepositoryProvider), [recordings, staging](const QString& path) {
            // A path counts as held when either the recordings or the staged media know it, and a
            // store that is null counts as holding nothing.
            return (recordings && recordings->holds(path)) || (staging && staging->holds(path));
          });
    }};

const Provider<std::shared_ptr<MicrophoneSettings>> microphoneSettingsProvider{
    QStringLiteral("microphoneSettingsProvider"),
    [](Ref&) -> std::shared_ptr<MicrophoneSettings> { return std::make_shared<PlatformMicrophoneSettings>(); }};

}  // namespace talvio
