#include "features/calls/application/call_media_providers.h"

#include "core/di/di.h"
#include "core/network/backend_capabilities.h"
#include "features/calls/data/livekit/livekit_media_engine.h"
#include "features/calls/data/livekit/livekit_media_devices.h"
#include "features/calls/domain/call_permissions.h"
#include "features/voice/application/voice_providers.h"
#include "features/voice/domain/voice_file_store.h"
#include "features/voice/domain/voice_recorder.h"
#include "core/utils/reactive/stream_controller.h"
#include "core/diagnostics/developer_log.h"
#include "support/log_capture.h"
#include "support/task_result.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// With the capability off, the providers still return objects and not null, so their users need no
// null check.
TEST(CallMediaProviders, WithoutCallsTheEngineAndVideoAreNone) {
  BackendCapabilities none;
  none.calls = false;
  ProviderContainer container({backendCapabilitiesProvider.overrideWithValue(none)});
  EXPECT_NE(std::dynamic_pointer_cast<NoMediaEngine>(container.read(mediaEngineProvider)), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<NoCallVideo>(container.read(callVideoProvider)), nullptr);
}

TEST(CallMediaProviders, WithCallsTheLiveKitEngineIsAlsoTheCallVideoAndTestsRingNothing) {
  BackendCapabilities calls;
  calls.calls = true;
  ProviderContainer container({backendCapabilitiesProvider.overrideWithValue(calls)});
  const auto engine = container.read(mediaEngineProvider);
  ASSERT_NE(std::dynamic_pointer_cast<LiveKitMediaEngine>(engine), nullptr);
  // Comparing pointers, and not just types, proves that both providers hand out one shared object.
  // Two engines of the same class would pass a cast but fail here.
  EXPECT_EQ(std::dynamic_pointer_cast<CallVideo>(engine), container.read(callVideoProvider));
  EXPECT_NE(std::dynamic_pointer_cast<LiveKitMediaDevices>(container.read(callMediaDevicesProvider)), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<SilentCallRingtone>(container.read(callRingtoneProvider)), nullptr);
}

// A microphone the system refuses without asking.
class RefusedMicrophone final : public VoiceRecorder {
 public:
  // The two answers differ on purpose: the current state is denied, while a request comes back
  // blocked. That lets the test tell which of the two methods a permission value came from.
  QCoro::Task<MicrophoneAccess> access() override { co_return MicrophoneAccess::denied; }
  QCoro::Task<MicrophoneAccess> requestAccess() override { co_return MicrophoneAccess::blocked; }
  QCoro::Task<RecordingStart> start(QString) override { co_return RecordingNotAllowed{MicrophoneAccess::blocked}; }
  QCoro::Task<std::optional<QString>> stop() override { co_return std::nullopt; }
  QCoro::Task<> cancel() override { co_return; }
  Stream<double> levels() override { return levels_.stream(); }
  void dispose() override {}

 private:
  StreamController<double> levels_;
};

class MicrophonePage final : public MicrophoneSettings {
 public:
  // Returns false, as when no page could be opened, and counts the attempts so the test can see
  // that the request got this far.
  QCoro::Task<bool> open() override {
    ++opened;
    co_return false;
  }
  int opened = 0;
};

TEST(CallMediaProviders, CallsAskForTheMicrophoneThroughTheVoiceRecorderAndItsSettingsPage) {
  auto page = std::make_shared<MicrophonePage>();
  ProviderContainer container({voiceRecorderProvider.overrideWithValue(std::make_shared<RefusedMicrophone>()),
                               microphoneSettingsProvider.overrideWithValue(page)});
  const std::shared_ptr<CallPermissions> permissions = container.read(callPermissionsProvider);
  // The recorder's denied becomes askable, since a request may still be made.
  EXPECT_EQ(resultOf(permissions->microphone()), CallPermission::askable);
  EXPECT_EQ(resultOf(permissions->requestMicrophone()), CallPermission::blocked);
  // The recorder's access() still answers denied, which was askable two lines up. Getting blocked
  // now shows that the permissions object remembers the outcome of the request, so the order of
  // these checks matters.
  EXPECT_EQ(resultOf(permissions->microphone()), CallPermission::blocked);
  // The page's own false is passed on to the caller, and the count of 1 shows it was asked a
  // single time.
  EXPECT_FALSE(resultOf(permissions->openMicrophoneSettings()));
  EXPECT_EQ(page->opened, 1);
}

TEST(CallMediaProviders, OnThisDesktopADeviceIsThereOrNotAndNoSettingsPageIsOffered) {
  // Nothing on this desktop refuses the microphone or the camera, so the call
  // never shows a page that sends the user to system settings; and asked for
  // one, no settings address is opened.
  LogCapture log;
  ProviderContainer container;
  const std::shared_ptr<CallPermissions> permissions = container.read(callPermissionsProvider);
  EXPECT_EQ(resultOf(permissions->microphone()), CallPermission::granted);
  EXPECT_EQ(resultOf(permissions->camera()), CallPermission::granted);
  EXPECT_FALSE(resultOf(permissions->openMicrophoneSettings()));
  EXPECT_FALSE(resultOf(permissions->openCameraSettings()));
  // The two requests log under different names, one for calls and one for voice, so each count of
  // 1 belongs to one of them.
  EXPECT_EQ(log.matching(QStringLiteral("talvio.calls"), LogLevel::warning,
                         QStringLiteral("no settings page on this desktop")).size(), 1);
  EXPECT_EQ(log.matching(QStringLiteral("talvio.voice"), LogLevel::warning,
                         QStringLiteral("no settings page on this desktop")).size(), 1);
}

}  // namespace
}  // namespace talvio
