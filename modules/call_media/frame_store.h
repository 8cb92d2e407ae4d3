#pragma once

#include "features/calls/data/livekit/livekit_client.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace talvio::callmedia {

// The latest frame of one video track. Frames are put in from any thread;
// listeners hear of them on the UI thread, once per batch of frames that
// arrived while the UI thread was busy.
class FrameStore : public VideoFrames, public std::enable_shared_from_this<FrameStore> {
 public:
  QImage latest() const override;
  std::uint64_t frameCount() const override;
  int addListener(std::function<void()> changed) override;
  void removeListener(int id) override;

  void push(QImage frame);
  // Forgets the frame (a stopped camera shows nothing) and tells the listeners.
  void clear();

 private:
  void notifyLater();
  void notify();

  mutable std::mutex mutex_;
  QImage latest_;
  std::uint64_t count_ = 0;
  std::atomic<bool> notifying_{false};
  std::map<int, std::function<void()>> listeners_;
  int nextListener_ = 1;
};

}  // namespace talvio::callmedia
