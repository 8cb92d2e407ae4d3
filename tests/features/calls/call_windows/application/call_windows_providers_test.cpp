// What a program that carries the call windows installs in its container.

#include "features/calls/call_windows/application/call_windows_providers.h"

#include "core/di/di.h"
#include "core/network/backend_capabilities.h"
#include "features/calls/application/call_actions.h"
#include "features/calls/application/call_media_providers.h"
#include "features/calls/call_windows/application/call_window_media_engine.h"
#include "features/calls/call_windows/application/multi_window_call_host.h"
#include "features/calls/data/livekit/livekit_media_engine.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// The same list of overrides is installed on both passes. The choice is made when the container is
// read, from the value of callWindowsHostProvider, so the list can be installed whichever way
// calls are shown.
TEST(SeparateCallWindowOverrides, CallsGoThroughTheCallWindowOnlyWhileTheyRunInSeparateWindows) {
  // This build draws calls inside the main window.
  EXPECT_EQ(CallWindowsHost::current().mode(), CallWindowsMode::inlineWindow);

  BackendCapabilities calls;
  calls.calls = true;
  for (const bool separate : {false, true}) {
    SCOPED_TRACE(separate ? "separate" : "inline");
    std::vector<Override> overrides = separateCallWindowOverrides();
    overrides.push_back(backendCapabilitiesProvider.overrideWithValue(calls));
    // Replaces the mode this build reports, so both branches can be tested in one program.
    overrides.push_back(callWindowsHostProvider.overrideWithValue(CallWindowsHost{separate}));
    ProviderContainer container(std::move(overrides));
    EXPECT_EQ(container.read(realCallWindowsProvider), separate);
    const std::shared_ptr<CallWindowHost> host = container.read(callWindowHostProvider);
    const std::shared_ptr<MediaEngine> engine = container.read(mediaEngineProvider);
    if (separate) {
      // Host and engine must change together: a call shown in another window needs the engine that
      // goes with that window.
      EXPECT_NE(std::dynamic_pointer_cast<MultiWindowCallHost>(host), nullptr);
      EXPECT_NE(std::dynamic_pointer_cast<CallWindowMediaEngine>(engine), nullptr);
    } else {
      // Pointer equality shows that calls use the container's own in-app host and not a second one
      // with a view of its own.
      EXPECT_EQ(host, container.read(inAppCallHostProvider));
      EXPECT_NE(std::dynamic_pointer_cast<LiveKitMediaEngine>(engine), nullptr);
    }
  }
}

}  // namespace
}  // namespace talvio
