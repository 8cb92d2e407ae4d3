#include "features/calls/data/livekit/livekit_audio_devices.h"

namespace talvio {

LiveKitAudioDevices::LiveKitAudioDevices(std::shared_ptr<CallDevicesChannel> channel, bool desktop)
    : channel_(std::move(channel)), desktop_(desktop) {}

QCoro::Task<AudioRoutes> LiveKitAudioDevices::routes() { co_return AudioRoutes{AudioRoute::speaker}; }

QCoro::Task<> LiveKitAudioDevices::select(AudioRoute) {
  // Phones would ask the client to prefer the loudspeaker; a desktop plays
  // through its one output.
  co_return;
}

QCoro::Task<> LiveKitAudioDevices::giveBack() { co_return; }

Stream<bool> LiveKitAudioDevices::routeChanges() const { return channel_ ? channel_->audioRouteChanges() : Stream<bool>{}; }

}  // namespace talvio
