#pragma once

#include "features/calls/domain/video_frames.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace talvio {

// One video view of a call: the frames of a track, drawn to cover the box
// (cropped, never letterboxed), mirrored or not, under the given element key.
struct CallVideoView {
  std::shared_ptr<VideoFrames> frames;
  bool mirror = false;
  QString key;

  bool operator==(const CallVideoView& other) const {
    return frames == other.frames && mirror == other.mirror && key == other.key;
  }
};

// The two video views of the current call; listeners hear whenever what the
// views would show may have changed.
class CallVideo {
 public:
  virtual ~CallVideo() = default;
  virtual std::optional<CallVideoView> localView(bool mirror) const = 0;
  virtual std::optional<CallVideoView> remoteView() const = 0;
  // The peer's picture stopped: it had frames and no new one came for a while,
  // or it went with the peer or the connection. Listeners hear of changes.
  virtual bool remoteStalled() const { return false; }
  virtual int addVideoListener(std::function<void()> changed) = 0;
  virtual void removeVideoListener(int id) = 0;
};

// No call video: both views none, never a change.
class NoCallVideo : public CallVideo {
 public:
  std::optional<CallVideoView> localView(bool) const override { return std::nullopt; }
  std::optional<CallVideoView> remoteView() const override { return std::nullopt; }
  int addVideoListener(std::function<void()>) override { return 0; }
  void removeVideoListener(int) override {}
};

}  // namespace talvio
