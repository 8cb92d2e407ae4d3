#include "features/calls/data/livekit/livekit_media_devices.h"

#include "core/diagnostics/developer_log.h"
#include "features/calls/data/livekit/call_media_module.h"

namespace talvio {

LiveKitMediaDevices::LiveKitMediaDevices(Lister list) : list_(std::move(list)) {
  if (!list_) {
    list_ = [] {
      const livekit::DeviceList devices = CallMediaModule::client().devices();
      return Counts{devices.audioInputs, devices.videoInputs};
    };
  }
}

QCoro::Task<MediaDevices> LiveKitMediaDevices::current() {
  try {
    const Counts counts = list_();
    co_return MediaDevices{counts.audioInputs > 0, counts.videoInputs > 0};
  } catch (...) {
    developerLog(QStringLiteral("talvio.calls"), LogLevel::warning,
                 QStringLiteral("could not list the devices: ") + errorTypeName(std::current_exception()));
    co_return MediaDevices{true, true};
  }
}

}  // namespace talvio
