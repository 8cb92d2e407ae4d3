/*
 * Feeds LiveKitMediaDevices a counting function of the test's choosing and checks what current()
 * makes of the counts or of an exception. A std::runtime_error is read as both devices present,
 * while CallMediaUnavailable ends the task with MediaUnavailable. Both failures also leave a
 * warning in the log.
 */
#include "features/calls/data/livekit/call_media_module.h"
#include "features/calls/data/livekit/livekit_media_devices.h"
#include "support/log_capture.h"
#include "support/task_result.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

TEST(LiveKitMediaDevices, InputsCountAsDevicesAndAFailedListingAsBoth) {
  const auto devicesWith = [](int audio, int video) {
    return LiveKitMediaDevices([=] { return LiveKitMediaDevices::Counts{audio, video}; });
  };
  EXPECT_EQ(resultOf(devicesWith(1, 0).current()), (MediaDevices{true, false}));
  // The numbers shrink to yes or no: counts of 0 and 2 give {false, true}.
  EXPECT_EQ(resultOf(devicesWith(0, 2).current()), (MediaDevices{false, true}));
  LogCapture log;
  LiveKitMediaDevices failing([]() -> LiveKitMediaDevices::Counts { throw std::runtime_error("no"); });
  EXPECT_EQ(resultOf(failing.current()), (MediaDevices{true, true}));
  EXPECT_TRUE(log.contains(QStringLiteral("talvio.calls"), LogLevel::warning,
                           QStringLiteral("could not list the devices: std::runtime_error")));
}

TEST(LiveKitMediaDevices, AMediaLibraryThatCannotBeOpenedIsSaidBeforeAnyoneIsRung) {
  LogCapture log;
  LiveKitMediaDevices missing([]() -> LiveKitMediaDevices::Counts {
    // The exception type picks the outcome. Its text goes into the log here, where the other
    // failure logs the type name alone.
    throw CallMediaUnavailable("the media client library is not installed");
  });
  EXPECT_THROW(resultOf(missing.current()), MediaUnavailable);
  EXPECT_TRUE(log.contains(QStringLiteral("talvio.calls"), LogLevel::warning,
                           QStringLiteral("calls cannot carry sound or video here: the media client library is not installed")));
}

}  // namespace
}  // namespace talvio
