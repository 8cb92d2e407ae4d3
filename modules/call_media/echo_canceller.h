#pragma once

#include "ffi_client.h"

#include <cstdint>

namespace talvio::callmedia {

// The client library's audio processing for one call's microphone: echo
// cancelling against what the speaker plays (the far end, fed as its reverse
// stream), noise suppression and automatic gain, as the call's capture
// settings ask. The app plays the far end itself, so the library's own
// processing never sees it: without this the peer hears itself.
//
// Fed on the audio thread only, in blocks of 10 ms of 16-bit samples.
class EchoCanceller {
 public:
  struct Settings {
    bool echoCancellation = true;
    bool noiseSuppression = true;
    bool autoGainControl = true;
    bool highPassFilter = false;
  };
  // Throws FfiError when the library refuses.
  EchoCanceller(FfiClient& ffi, const Settings& settings);

  // What goes out: processed in place.
  void processCapture(std::int16_t* samples, int samplesPerChannel, int sampleRate, int channels);
  // What is played: the reference the echo is cancelled against.
  void processPlayback(std::int16_t* samples, int samplesPerChannel, int sampleRate, int channels);
  // How long sound takes from being played to being captured again, as far
  // as this side knows (its output and input buffers).
  void setDelay(int milliseconds);

 private:
  void failedOnce(const char* what);

  FfiClient& ffi_;
  FfiHandle apm_;
  bool warned_ = false;
};

}  // namespace talvio::callmedia
