#pragma once

#include <QImage>

#include <cstdint>
#include <functional>

namespace talvio {

// Frames of one video track as they arrive; listeners are told on the UI
// thread, at most once per frame painted, and read the latest frame then.
// (Header only: the call media module implements it too.)
class VideoFrames {
 public:
  virtual ~VideoFrames() = default;
  // The latest frame; null while there is none (a muted or stopped camera).
  virtual QImage latest() const = 0;
  // How many frames arrived so far.
  virtual std::uint64_t frameCount() const = 0;
  virtual int addListener(std::function<void()> changed) = 0;
  virtual void removeListener(int id) = 0;
};

}  // namespace talvio
