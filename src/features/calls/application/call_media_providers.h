#pragma once

#include "core/di/di.h"
#include "features/calls/data/devices/call_devices_channel.h"
#include "features/calls/domain/call_permissions.h"
#include "features/calls/domain/call_ringtone.h"
#include "features/calls/domain/call_video.h"
#include "features/calls/domain/media_devices.h"
#include "features/calls/domain/media_engine.h"

#include <memory>

namespace talvio {

// The calls device channel; this desktop has no platform side for it.
extern const Provider<std::shared_ptr<CallDevicesChannel>> callDevicesChannelProvider;
// NoMediaEngine when the backend has no calls, else a LiveKitMediaEngine
// (its module opens with the first call), disposed with the provider. Where
// calls run in separate windows, the call windows' overrides replace it.
extern const Provider<std::shared_ptr<MediaEngine>> mediaEngineProvider;
// The media engine when it gives video views, else NoCallVideo.
extern const Provider<std::shared_ptr<CallVideo>> callVideoProvider;
extern const Provider<std::shared_ptr<CameraPermission>> cameraPermissionProvider;
extern const Provider<std::shared_ptr<CallPermissions>> callPermissionsProvider;
extern const Provider<std::shared_ptr<CallMediaDevices>> callMediaDevicesProvider;
// The libmpv ringtone, or silence under Qt's test mode (test runs).
extern const Provider<std::shared_ptr<CallRingtone>> callRingtoneProvider;

// A new LiveKit engine (its module opens with the first call) whose sound
// devices are asked for through `channel`: a call's media as the main window
// runs them.
std::shared_ptr<MediaEngine> makeLiveKitMediaEngine(std::shared_ptr<CallDevicesChannel> channel);

}  // namespace talvio
