#include "features/calls/application/call_media_providers.h"

#include "core/di/di.h"
#include "core/network/backend_capabilities.h"
#include "features/calls/data/livekit/livekit_media_engine.h"
#include "features/calls/data/livekit/livekit_media_devices.h"

#include <gtest/gtest.h>

namespace talvio {
namespace {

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
  EXPECT_EQ(std::dynamic_pointer_cast<CallVideo>(engine), container.read(callVideoProvider));
  EXPECT_NE(std::dynamic_pointer_cast<LiveKitMediaDevices>(container.read(callMediaDevicesProvider)), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<SilentCallRingtone>(container.read(callRingtoneProvider)), nullptr);
}

}  // namespace
}  // namespace talvio
