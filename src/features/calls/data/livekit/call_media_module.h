#pragma once

#include "features/calls/data/livekit/livekit_client.h"

#include <QString>

#include <stdexcept>

namespace talvio {

// The call media module could not be opened (missing, or its client library is).
class CallMediaUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The call media module (data/libtalvio_call_media.so) and LiveKit's client
// library, opened when the first call needs them, like libmpv: start-up maps
// neither. UI thread only.
class CallMediaModule {
 public:
  // Opens the module once; throws CallMediaUnavailable, and a later call tries again.
  static livekit::Client& client();
  static bool isLoaded();
  // A moving test pattern serves as the camera (also with TALVIO_CALL_TEST_CAMERA=1
  // in the environment); takes effect only before the module is open.
  static void useTestPatternCamera(bool on);
};

}  // namespace talvio
