#pragma once

#include "camera_source.h"
#include "ffi_client.h"
#include "frame_store.h"

namespace talvio::callmedia {

// A camera capture feeding a video source and track of the client library,
// and the local preview's frames. Muting stops the capture.
class CameraTrack : public livekit::LocalCameraTrack {
 public:
  // Null with `error` set when the camera cannot be opened or the library refuses the track.
  static std::shared_ptr<CameraTrack> create(FfiClient& ffi, const livekit::CameraCaptureOptions& options,
                                             bool testPattern, QString* error);
  // The same over a given source (made for the options' capture size).
  static std::shared_ptr<CameraTrack> create(FfiClient& ffi, const livekit::CameraCaptureOptions& options,
                                             std::unique_ptr<CameraSource> source, QString* error);
  ~CameraTrack() override;

  std::shared_ptr<livekit::VideoFrames> frames() override { return frames_; }
  void setMuted(bool muted) override;
  bool isMuted() const override { return muted_; }
  void switchCamera(bool backFacing) override;
  // Stops the source first, so that no frame is being handed over, then lets
  // go of it and of the library's track.
  void stop() override;
  bool isStopped() const override { return stopped_; }
  // Told on the UI thread when the camera fails after it started.
  std::function<void()> failed;

  std::uint64_t trackHandle() const { return track_.id(); }

 private:
  CameraTrack(FfiClient& ffi, std::unique_ptr<CameraSource> source, FfiHandle videoSource, FfiHandle track);
  void deliver(const QImage& frame);

  FfiClient& ffi_;
  std::unique_ptr<CameraSource> source_;
  FfiHandle videoSource_;
  FfiHandle track_;
  std::shared_ptr<FrameStore> frames_ = std::make_shared<FrameStore>();
  std::atomic<bool> muted_{false};
  std::atomic<bool> stopped_{false};
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

}  // namespace talvio::callmedia
