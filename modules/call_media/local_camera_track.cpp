/*
 * Carries camera pictures to two places: the local preview's frame store and a video source in the
 * client library. Creation asks the library for a source, then for a track bound to it, and starts
 * the camera only once the handlers are in place. Each frame then passes through deliver() on the
 * capture thread, while muting and stopping come from outside, which is why the two flags are
 * atomic.
 */
#include "local_camera_track.h"

namespace talvio::callmedia {

std::shared_ptr<CameraTrack> CameraTrack::create(FfiClient& ffi, const livekit::CameraCaptureOptions& options,
                                                 bool testPattern, QString* error) {
  CameraSource::Settings settings;
  settings.width = options.width;
  settings.height = options.height;
  settings.maxFramerate = options.maxFramerate;
  settings.backFacing = options.backFacing;
  return create(ffi, options, CameraSource::make(settings, testPattern), error);
}

std::shared_ptr<CameraTrack> CameraTrack::create(FfiClient& ffi, const livekit::CameraCaptureOptions& options,
                                                 std::unique_ptr<CameraSource> source, QString* error) {
  try {
    proto::FfiRequest sourceRequest;
    auto* newSource = sourceRequest.mutable_new_video_source();
    newSource->set_type(proto::VIDEO_SOURCE_NATIVE);
    newSource->mutable_resolution()->set_width(static_cast<std::uint32_t>(options.width));
    newSource->mutable_resolution()->set_height(static_cast<std::uint32_t>(options.height));
    newSource->set_is_screencast(false);
    FfiHandle videoSource(ffi.request(sourceRequest).new_video_source().source().handle().id());

    proto::FfiRequest trackRequest;
    auto* newTrack = trackRequest.mutable_create_video_track();
    newTrack->set_name("camera");
    newTrack->set_source_handle(videoSource.id());
    FfiHandle track(ffi.request(trackRequest).create_video_track().track().handle().id());
    // An id of 0 makes an empty handle, so a missing source or track is caught here; whichever one
    // was made is dropped on return.
    if (!videoSource || !track) {
      if (error) *error = QStringLiteral("the media client made no camera track");
      return nullptr;
    }
    std::shared_ptr<CameraTrack> made(new CameraTrack(ffi, std::move(source), std::move(videoSource), std::move(track)));
    // Frames come on the source's thread. The track is never owned from
    // there: stop() (also on destruction) waits for a frame being handed
    // over and clears the handler before anything of the track goes.
    CameraTrack* raw = made.get();
    made->source_->setFrameHandler([raw](const QImage& frame) { raw->deliver(frame); });
    // Looks up the owner's callback at the time of failure, so it can be set after create() has
    // returned.
    made->source_->failed = [raw](const QString&) {
      if (raw->stopped_) return;
      if (raw->failed) raw->failed();
    };
    // start() comes last because frames may arrive at once. If it fails, stop() detaches the
    // handlers and drops both handles.
    if (!made->source_->start(error)) {
      made->stop();
      return nullptr;
    }
    return made;
  } catch (const FfiError& failure) {
    if (error) *error = QString::fromUtf8(failure.what());
    return nullptr;
  }
}

CameraTrack::CameraTrack(FfiClient& ffi, std::unique_ptr<CameraSource> source, FfiHandle videoSource,
                         FfiHandle track)
    : ffi_(ffi), source_(std::move(source)), videoSource_(std::move(videoSource)), track_(std::move(track)) {}

CameraTrack::~CameraTrack() { stop(); }

void CameraTrack::deliver(const QImage& frame) {
  if (muted_ || stopped_) return;
  frames_->push(frame);
  proto::FfiRequest request;
  auto* capture = request.mutable_capture_video_frame();
  capture->set_source_handle(videoSource_.id());
  auto* buffer = capture->mutable_buffer();
  buffer->set_type(proto::RGBA);
  buffer->set_width(static_cast<std::uint32_t>(frame.width()));
  buffer->set_height(static_cast<std::uint32_t>(frame.height()));
  // Only the address is passed, so the frame must stay alive until the request below returns.
  buffer->set_data_ptr(reinterpret_cast<std::uint64_t>(frame.constBits()));
  // The stride is in bytes, not pixels: an RGBA row 640 pixels wide without padding gives 2560.
  buffer->set_stride(static_cast<std::uint32_t>(frame.bytesPerLine()));
  // Time since the track was built, on a clock that never steps back: a frame 1.5 s in gets
  // 1500000. It keeps running while muted, so timestamps do not restart afterwards.
  capture->set_timestamp_us(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started_).count());
  capture->set_rotation(proto::VIDEO_ROTATION_0);
  try {
    // The library copies the picture before it answers.
    ffi_.request(request);
  } catch (const FfiError&) {
    // A frame lost; the next one tries again.
  }
}

void CameraTrack::setMuted(bool muted) {
  if (stopped_ || muted_ == muted) return;
  // Set before the camera is stopped, so that frames still arriving are dropped in deliver().
  muted_ = muted;
  proto::FfiRequest request;
  request.mutable_local_track_mute()->set_track_handle(track_.id());
  request.mutable_local_track_mute()->set_mute(muted);
  try {
    ffi_.request(request);
  } catch (const FfiError&) {
    ffi_.log(900, QStringLiteral("the camera track could not be muted"));
  }
  if (muted) {
    source_->stop();
    // Cleared after the capture stops; otherwise a late frame could put a picture back into the
    // preview.
    frames_->clear();
  } else {
    QString error;
    if (!source_->start(&error)) ffi_.log(900, QStringLiteral("the camera could not be started again"));
  }
}

void CameraTrack::switchCamera(bool backFacing) {
  if (!stopped_) source_->setBackFacing(backFacing);
}

void CameraTrack::stop() {
  // The exchange lets one caller through, so the destructor may follow an explicit stop().
  if (stopped_.exchange(true)) return;
  source_->stop();
  source_->setFrameHandler(nullptr);
  source_->failed = nullptr;
  frames_->clear();
  // The handles go last, since deliver() uses the source's id until the capture has ended.
  track_.reset();
  videoSource_.reset();
}

}  // namespace talvio::callmedia
