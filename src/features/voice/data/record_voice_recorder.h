#pragma once

#include "core/utils/clock.h"
#include "core/utils/reactive/stream_controller.h"
#include "features/voice/data/voice_capture.h"
#include "features/voice/domain/voice_file_store.h"
#include "features/voice/domain/voice_recorder.h"

#include <functional>
#include <memory>

namespace talvio {

// The platform recorder of the voice capture module, opened on first use.
// Throws std::runtime_error when the module cannot be opened.
std::unique_ptr<voicecapture::Recorder> openVoiceCaptureModule();

// The microphone through the voice capture module. On this desktop the
// system asks nobody for the microphone: access is granted, and a machine
// without an input, or one that cannot be opened, makes a start unavailable.
class RecordVoiceRecorder final : public VoiceRecorder {
 public:
  using OpenPlatformRecorder = std::function<std::unique_ptr<voicecapture::Recorder>()>;

  explicit RecordVoiceRecorder(OpenPlatformRecorder open = openVoiceCaptureModule);
  ~RecordVoiceRecorder() override;

  QCoro::Task<MicrophoneAccess> access() override;
  QCoro::Task<MicrophoneAccess> requestAccess() override;
  QCoro::Task<RecordingStart> start(QString path) override;
  QCoro::Task<std::optional<QString>> stop() override;
  QCoro::Task<> cancel() override;
  Stream<double> levels() override;
  void dispose() override;

 private:
  voicecapture::Recorder* platform();
  void sampleLevel();

  OpenPlatformRecorder open_;
  // Shared with the finishing of a file, which runs on a worker.
  std::shared_ptr<voicecapture::Recorder> recorder_;
  std::optional<QString> path_;
  std::unique_ptr<TimerHandle> sampling_;
  StreamController<double> levels_;
};

// The system's microphone privacy page: this desktop has none, so opening it
// answers false.
class PlatformMicrophoneSettings final : public MicrophoneSettings {
 public:
  QCoro::Task<bool> open() override;
};

}  // namespace talvio
