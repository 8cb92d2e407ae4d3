#pragma once

#include "ffi_client.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace talvio::callmedia {

// Hands the microphone's 10 ms blocks to the library's audio source in order,
// one at a time: the next once the library has taken the last. The library
// takes each block in a task of its own, so blocks sent while another is
// still being taken can pass each other, and the far end hears the sound cut
// up. Blocks come and go on the audio thread.
class MicrophoneSender : public std::enable_shared_from_this<MicrophoneSender> {
 public:
  MicrophoneSender(FfiClient& ffi, std::uint64_t source, int sampleRate, int channels);

  void push(const std::int16_t* samples, int samplesPerChannel);
  // Nothing more is sent (the source is about to go). Any thread.
  void close();

 private:
  void sendNext();
  void taken();

  FfiClient& ffi_;
  std::uint64_t source_;
  int sampleRate_;
  int channels_;
  std::atomic<bool> closed_{false};
  // Audio thread only.
  std::deque<std::vector<std::int16_t>> waiting_;
  std::vector<std::int16_t> sending_;
  bool inFlight_ = false;
  bool dropping_ = false;
};

}  // namespace talvio::callmedia
