#pragma once

#include "core/di/provider.h"

#include <memory>

namespace talvio {

class MicrophoneSettings;
class VoiceAudioSource;
class VoiceFileStore;
class VoicePlayer;
class VoiceRecorder;

// The microphone; disposed with the provider.
extern const Provider<std::shared_ptr<VoiceRecorder>> voiceRecorderProvider;
// The one voice player; disposed with the provider.
extern const Provider<std::shared_ptr<VoicePlayer>> voicePlayerProvider;
// Where recordings are written; cleared at sign-out.
extern const Provider<std::shared_ptr<VoiceFileStore>> voiceFileStoreProvider;
// What a voice message plays from; a rebuilt file store empties its table of
// the user's own recordings.
extern const Provider<std::shared_ptr<VoiceAudioSource>> voiceAudioSourceProvider;
extern const Provider<std::shared_ptr<MicrophoneSettings>> microphoneSettingsProvider;

}  // namespace talvio
