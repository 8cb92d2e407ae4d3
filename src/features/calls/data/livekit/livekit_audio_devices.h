#pragma once

#include "core/utils/reactive/stream.h"
#include "features/calls/data/devices/call_devices_channel.h"
#include "features/calls/domain/call_media_enums.h"

#include <QCoroTask>

#include <memory>

namespace talvio {

// The sound routes of a call. A desktop computer has one, the loudspeaker:
// choosing a route and giving it back change nothing audible there.
class LiveKitAudioDevices {
 public:
  LiveKitAudioDevices(std::shared_ptr<CallDevicesChannel> channel, bool desktop);
  virtual ~LiveKitAudioDevices() = default;

  virtual QCoro::Task<AudioRoutes> routes();
  virtual QCoro::Task<> select(AudioRoute route);
  virtual QCoro::Task<> giveBack();
  Stream<bool> routeChanges() const;

 private:
  std::shared_ptr<CallDevicesChannel> channel_;
  bool desktop_;
};

}  // namespace talvio
