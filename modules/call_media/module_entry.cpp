// The module's entry point: the app opens this library when the first call
// starts and asks it for the client; everything LiveKit and Qt Multimedia
// lives here, so that start-up maps none of it.

#include "room_client.h"

#include <QAudioDevice>
#include <QCameraDevice>
#include <QMediaDevices>

namespace talvio::callmedia {
namespace {

// One instance serves every room of the process. Rooms get references to ffi_ and speaker_, not
// copies, so both have to outlive the last room, and the sound of several rooms goes through the
// same output.
class ModuleClient : public livekit::Client {
 public:
  ModuleClient(FfiClient& ffi, ModuleSettings settings) : ffi_(ffi), settings_(settings) {}

  std::shared_ptr<livekit::Room> createRoom(const livekit::RoomOptions& options) override {
    return std::make_shared<RoomClient>(ffi_, speaker_, options, settings_);
  }

  livekit::DeviceList devices() override {
    livekit::DeviceList list;
    list.audioInputs = static_cast<int>(QMediaDevices::audioInputs().size());
    list.audioOutputs = static_cast<int>(QMediaDevices::audioOutputs().size());
    // The test pattern counts as one more camera: with one real camera and the setting on, the
    // result is 2, and a machine without a camera still reports 1.
    list.videoInputs = static_cast<int>(QMediaDevices::videoInputs().size()) + (settings_.testPatternCamera ? 1 : 0);
    return list;
  }

  livekit::ReceivedAudio receivedAudio() const override {
    livekit::ReceivedAudio audio;
    audio.samples = speaker_.receivedSamples();
    audio.sampleRate = SpeakerOutput::kSampleRate;
    audio.recent = speaker_.recentSamples();
    return audio;
  }

  QString unavailable() const override { return ffi_.failure(); }

  livekit::MediaFigures figures() const override {
    livekit::MediaFigures figures;
    figures.heldHandles = FfiClient::heldHandles();
    figures.unreadEvents = FfiClient::unreadEvents();
    const AudioCounts audio = audioCounts();
    figures.playbackUnderruns = audio.playbackUnderruns;
    figures.playbackOverruns = audio.playbackOverruns;
    figures.captureOverruns = audio.captureOverruns;
    figures.remoteTracks = receivedRemoteTracks();
    return figures;
  }

 private:
  FfiClient& ffi_;
  ModuleSettings settings_;
  SpeakerOutput speaker_;
};

}  // namespace
}  // namespace talvio::callmedia

extern "C" __attribute__((visibility("default"))) talvio::livekit::Client* talvio_call_media_open(
    const talvio::livekit::ClientConfig* config, QString* error) {
  using namespace talvio::callmedia;
  static ModuleClient* client = nullptr;
  // A later call gets the first client back, and neither config nor error is looked at. The
  // settings of the first successful open hold until the process ends.
  if (client) return client;
  FfiClient* ffi = FfiClient::open(config->sdkFile, config->stubFile, config->log, error);
  // client is still null here, so the next call tries to open the library again.
  if (!ffi) return nullptr;
  // Never deleted, because rooms keep references to its speaker output.
  client = new ModuleClient(*ffi, ModuleSettings{config->testPatternCamera});
  return client;
}
