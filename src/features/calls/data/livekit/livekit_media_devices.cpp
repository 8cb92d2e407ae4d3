/*
 * Turns counts of audio and video inputs into the two flags that say whether a call can have a
 * microphone and a camera. The default lister reads the counts from the media client, and a caller
 * can pass another.
 */
#include "features/calls/data/livekit/livekit_media_devices.h"

#include "core/diagnostics/developer_log.h"
#include "features/calls/data/livekit/call_media_module.h"

namespace talvio {

LiveKitMediaDevices::LiveKitMediaDevices(Lister list) : list_(std::move(list)) {
  if (!list_) {
    list_ = [] {
      livekit::Client& client = CallMediaModule::client();
      // Asked before the devices are listed, so that a failed client library takes the first catch
      // in current() and stops the call instead of passing as a listing that went wrong.
      if (const QString why = client.unavailable(); !why.isEmpty()) throw CallMediaUnavailable(why.toStdString());
      const livekit::DeviceList devices = client.devices();
      return Counts{devices.audioInputs, devices.videoInputs};
    };
  }
}

QCoro::Task<MediaDevices> LiveKitMediaDevices::current() {
  try {
    const Counts counts = list_();
    co_return MediaDevices{counts.audioInputs > 0, counts.videoInputs > 0};
  } catch (const CallMediaUnavailable& unavailable) {
    // Said before anyone is rung, not after the peer answers.
    developerLog(QStringLiteral("talvio.calls"), LogLevel::warning,
                 QStringLiteral("calls cannot carry sound or video here: ") + QString::fromUtf8(unavailable.what()));
    throw MediaUnavailable(unavailable.what());
  } catch (...) {
    developerLog(QStringLiteral("talvio.calls"), LogLevel::warning,
                 QStringLiteral("could not list the devices: ") + errorTypeName(std::current_exception()));
    co_return MediaDevices{true, true};
  }
}

}  // namespace talvio
