#pragma once

#include "features/calls/domain/media_devices.h"

#include <functional>

namespace talvio {

// The devices the call media module finds through Qt Multimedia: a
// microphone is an audio input, a camera a video input. Listing them opens
// the module: a module or client library that cannot be opened (or failed)
// throws MediaUnavailable, so that the call ends before anyone is rung; any
// other failure of the listing counts both as there.
class LiveKitMediaDevices : public CallMediaDevices {
 public:
  struct Counts {
    int audioInputs = 0;
    int videoInputs = 0;
  };
  using Lister = std::function<Counts()>;
  explicit LiveKitMediaDevices(Lister list = {});
  QCoro::Task<MediaDevices> current() override;

 private:
  Lister list_;
};

}  // namespace talvio
