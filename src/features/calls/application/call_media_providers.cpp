/*
 * Builds the objects a call's media need: the engine, its video side, permissions, device lists
 * and the ringtone. Each provider picks a real or a do-nothing implementation from the
 * configuration, the backend's capabilities or Qt's test mode, so callers get an object rather
 * than null. The engine and the camera permission share one devices channel, and the video
 * provider hands out the engine itself under another interface. Engine and ringtone hold
 * resources, so their providers register a dispose step.
 */
#include "features/calls/application/call_media_providers.h"

#include "core/config/app_config.h"
#include "core/config/config_providers.h"
#include "core/network/backend_capabilities.h"
#include "core/utils/lifetime.h"
#include "features/calls/data/desktop/mpv_call_ringtone.h"
#include "features/calls/data/devices/device_call_permissions.h"
#include "features/calls/data/livekit/livekit_media_devices.h"
#include "features/calls/data/livekit/livekit_media_engine.h"
#include "features/voice/application/voice_providers.h"

#include <QStandardPaths>

namespace talvio {

const Provider<std::shared_ptr<CallDevicesChannel>> callDevicesChannelProvider{
    QStringLiteral("callDevicesChannelProvider"), [](Ref&) { return std::make_shared<CallDevicesChannel>(); }};

const Provider<std::shared_ptr<MediaEngine>> mediaEngineProvider{
    QStringLiteral("mediaEngineProvider"), [](Ref& ref) -> std::shared_ptr<MediaEngine> {
      // Checked before the capabilities, so a backend other than the api never gets as far as
      // choosing an engine.
      if (ref.watch(appConfigProvider).backend != Backend::api) fakeBackendNotCompiled();
      if (!ref.watch(backendCapabilitiesProvider).calls) return std::make_shared<NoMediaEngine>();
      // Read, not watched: a new channel would otherwise rebuild this provider, and a rebuild
      // disposes the engine, perhaps in the middle of a call.
      auto engine = makeLiveKitMediaEngine(ref.read(callDevicesChannelProvider));
      ref.onDispose([engine] { engine->dispose(); });
      return engine;
    }};

const Provider<std::shared_ptr<CallVideo>> callVideoProvider{
    QStringLiteral("callVideoProvider"), [](Ref& ref) -> std::shared_ptr<CallVideo> {
      const std::shared_ptr<MediaEngine> engine = ref.watch(mediaEngineProvider);
      // The cast shares ownership with the engine, so both providers point at one object. No
      // dispose step is registered here because mediaEngineProvider already has one.
      if (auto video = std::dynamic_pointer_cast<CallVideo>(engine)) return video;
      return std::make_shared<NoCallVideo>();
    }};

const Provider<std::shared_ptr<CameraPermission>> cameraPermissionProvider{
    QStringLiteral("cameraPermissionProvider"), [](Ref& ref) -> std::shared_ptr<CameraPermission> {
      if (ref.watch(appConfigProvider).backend != Backend::api) fakeBackendNotCompiled();
      return std::make_shared<ComputerCameraPermission>(ref.watch(callDevicesChannelProvider));
    }};

const Provider<std::shared_ptr<CallPermissions>> callPermissionsProvider{
    QStringLiteral("callPermissionsProvider"), [](Ref& ref) -> std::shared_ptr<CallPermissions> {
      // The microphone is asked for as the voice messages ask for it: one recorder, one settings page.
      return std::make_shared<DeviceCallPermissions>(ref.watch(voiceRecorderProvider),
                                                     ref.watch(microphoneSettingsProvider),
                                                     ref.watch(cameraPermissionProvider));
    }};

const Provider<std::shared_ptr<CallMediaDevices>> callMediaDevicesProvider{
    QStringLiteral("callMediaDevicesProvider"), [](Ref& ref) -> std::shared_ptr<CallMediaDevices> {
      if (ref.watch(appConfigProvider).backend != Backend::api) fakeBackendNotCompiled();
      return std::make_shared<LiveKitMediaDevices>();
    }};

const Provider<std::shared_ptr<CallRingtone>> callRingtoneProvider{
    QStringLiteral("callRingtoneProvider"), [](Ref& ref) -> std::shared_ptr<CallRingtone> {
      // Test runs (Qt's test mode) ring nothing.
      if (QStandardPaths::isTestModeEnabled()) return std::make_shared<SilentCallRingtone>();
      auto ringtone = std::make_shared<MpvCallRingtone>();
      // The closure holds its own reference, so the ringtone is still there when the provider
      // goes. Its dispose() is a task, and this callback cannot wait for it, hence spawn.
      ref.onDispose([ringtone] { spawn(ringtone->dispose()); });
      return ringtone;
    }};

// The new engine is not tied to any provider here: whoever calls this must dispose it, as
// mediaEngineProvider does.
std::shared_ptr<MediaEngine> makeLiveKitMediaEngine(std::shared_ptr<CallDevicesChannel> channel) {
  return std::make_shared<LiveKitMediaEngine>(std::make_shared<LiveKitAudioDevices>(std::move(channel), true), true);
}

}  // namespace talvio
