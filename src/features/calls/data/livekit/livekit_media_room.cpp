/*
 * Runs one LiveKit room for one call: it joins and leaves, switches the camera and microphone, and
 * turns the client's events into RoomSignals. Events arrive in onEvent(), which either sends a
 * signal directly or works out the peer's state afresh from the room's participants. A preview
 * track made before the join is handed to the room when the camera is switched on after it. The
 * flags joined_, closed_ and released_ decide what each operation may still do. Coroutines that
 * wait on the client keep their own pointer to the room and check a lifetime guard before touching
 * members again.
 */
#include "features/calls/data/livekit/livekit_media_room.h"

#include "core/diagnostics/developer_log.h"
#include "features/calls/data/livekit/livekit_await.h"

namespace talvio {

namespace {
const QString kMediaRoomLog = QStringLiteral("talvio.calls.media");
}  // namespace

livekit::RoomOptions LiveKitMediaRoom::roomOptions() {
  livekit::RoomOptions options;
  options.adaptiveStream = true;
  options.dynacast = true;
  options.stopLocalTrackOnUnpublish = true;
  options.camera = cameraOptions(CameraFacing::front);
  options.audio = {.echoCancellation = true,
                   .noiseSuppression = true,
                   .autoGainControl = true,
                   .highPassFilter = false,
                   .typingNoiseDetection = true};
  // Publishing uses the same 25 frames a second that cameraOptions() asks of the capture, so
  // change both together. The bitrate is in bits per second: 800'000 is 800 kbit/s.
  options.videoPublish = {.codec = QStringLiteral("vp8"),
                          .maxFramerate = 25,
                          .maxBitrate = 800'000,
                          .simulcast = true,
                          .backupCodec = QStringLiteral("vp8"),
                          .backupCodecSimulcast = true};
  options.audioPublish = {.dtx = true, .red = true, .preConnectBuffer = false};
  return options;
}

livekit::CameraCaptureOptions LiveKitMediaRoom::cameraOptions(CameraFacing facing) {
  return {.width = 960, .height = 540, .maxFramerate = 25, .backFacing = facing == CameraFacing::back};
}

LiveKitMediaRoom::LiveKitMediaRoom(livekit::Client& client, std::chrono::milliseconds leaveLimit)
    : room_(client.createRoom(roomOptions())), leaveLimit_(leaveLimit) {
  // The handler captures this, while running coroutines share ownership of the room and can keep
  // it alive longer, so the callback is bound to lifetime_.
  room_->setEventHandler(lifetime_.bind([this](const livekit::RoomEvent& event) { onEvent(event); }));
}

LiveKitMediaRoom::~LiveKitMediaRoom() {
  // Ends first, so a coroutine that resumes later finds its guard dead and leaves the members
  // alone.
  lifetime_.end();
  if (preview_) preview_->stop();
  // A destructor cannot await, so the room is released without the disconnect that leave() waits
  // for.
  release();
}

void LiveKitMediaRoom::send(RoomSignal signal) {
  // Events can still come in after close() has closed the stream; their signals are dropped here.
  if (!signals_.isClosed()) signals_.add(std::move(signal));
}

void LiveKitMediaRoom::onEvent(const livekit::RoomEvent& event) {
  using Kind = livekit::RoomEvent::Kind;
  switch (event.kind) {
    case Kind::connected:
      send(RoomJoined{});
      break;
    case Kind::reconnecting:
      send(RoomReconnecting{});
      break;
    case Kind::reconnected:
      send(RoomReconnected{});
      break;
    case Kind::disconnected:
      send(RoomLeft{.unexpected = !event.clientInitiated});
      break;
    case Kind::participantConnected:
    case Kind::participantDisconnected:
      peersChanged();
      break;
    case Kind::trackSubscribed:
    case Kind::trackUnsubscribed:
    case Kind::trackUnpublished:
    case Kind::trackMuted:
    case Kind::trackUnmuted:
      peerVideoMaybeChanged();
      break;
    case Kind::localTrackPublished:
    case Kind::localTrackUnpublished:
      send(RoomLocalVideoChanged{});
      break;
    case Kind::connectionQualityChanged:
      // Ratings of other participants are ignored.
      if (!event.local) break;
      switch (event.quality) {
        case livekit::ConnectionQuality::excellent:
          send(RoomQualityChanged{MediaQuality::excellent});
          break;
        case livekit::ConnectionQuality::poor:
          send(RoomQualityChanged{MediaQuality::poor});
          break;
        case livekit::ConnectionQuality::lost:
          send(RoomQualityChanged{MediaQuality::lost});
          break;
        // An unknown rating counts as good, so a missing measurement raises no alarm.
        case livekit::ConnectionQuality::good:
        case livekit::ConnectionQuality::unknown:
          send(RoomQualityChanged{MediaQuality::good});
          break;
      }
      break;
    // Nothing to report yet: peerVideo() counts a track only once it is subscribed, and
    // trackSubscribed brings that news.
    case Kind::trackPublished:
      break;
    case Kind::cameraFailed:
      send(RoomCameraFailed{});
      break;
    case Kind::microphoneFailed:
      send(RoomMicrophoneFailed{});
      break;
    case Kind::failed:
      send(RoomFailed{});
      break;
  }
}

// Sends presence each time, even if unchanged: when one of two participants goes, present is still
// true. Video is checked too, since a participant who leaves takes their tracks along.
void LiveKitMediaRoom::peersChanged() {
  send(RoomPeerChanged{.present = hasPeer()});
  peerVideoMaybeChanged();
}

// Turns many track events into one signal per real change. If the peer mutes the camera, on goes
// from true to false and is sent; the unsubscribe that follows finds false again and sends
// nothing.
void LiveKitMediaRoom::peerVideoMaybeChanged() {
  const bool on = hasPeerVideo();
  if (on == lastPeerVideo_) return;
  lastPeerVideo_ = on;
  send(RoomPeerVideoChanged{.on = on});
}

// Takes the first video track that is subscribed, not muted and not a screen share. After
// release() it answers nullopt without asking the room.
std::optional<LiveKitMediaRoom::PeerVideo> LiveKitMediaRoom::peerVideo() const {
  if (released_) return std::nullopt;
  for (const auto& participant : room_->remoteParticipants()) {
    for (const auto& publication : participant.publications) {
      if (publication.kind != livekit::TrackKind::video) continue;
      if (!publication.subscribed || publication.muted) continue;
      if (publication.source == livekit::TrackSource::screenShare) continue;
      return PeerVideo{publication.sid};
    }
  }
  return std::nullopt;
}

bool LiveKitMediaRoom::hasPeer() const { return !released_ && !room_->remoteParticipants().empty(); }

bool LiveKitMediaRoom::hasPeerVideo() const { return peerVideo().has_value(); }

QCoro::Task<> LiveKitMediaRoom::connect(QString url, QString token) {
  const LifetimeGuard alive = lifetime_.guard();
  if (closed_) throw MediaRoomError("the room is closed");
  const auto room = room_;
  // Awaited as a named object: g++ 12 destroys temporaries of a co_await expression twice.
  LiveKitDone joining([room, url, token](livekit::Done done) { room->connect(url, token, std::move(done)); });
  const QString error = co_await joining;
  if (!alive) throw MediaRoomError("the room was closed while it joined");
  // Checked before the client's error, so a close() during the join is reported as such even if
  // the join failed as well.
  if (closed_) {
    auto leaving = leave();
    co_await std::move(leaving);
    throw MediaRoomError("the room was closed while it joined");
  }
  if (!error.isEmpty()) throw MediaRoomError(error.toStdString());
  // Stays true from here on, even after close(); released_ is what tells that the room is gone.
  joined_ = true;
  peersChanged();
}

// Asks the client to disconnect, waits at most leaveLimit_, and releases the room whether or not
// the confirmation came.
QCoro::Task<> LiveKitMediaRoom::leave() {
  const LifetimeGuard alive = lifetime_.guard();
  const auto room = room_;
  if (!released_) {
    LiveKitDone leaving([room](livekit::Done done) { room->disconnect([done] { done(QString()); }); }, leaveLimit_);
    const QString error = co_await leaving;
    // The destructor has already released the room, and the members are gone.
    if (!alive) co_return;
    // The client confirms a leave with no error; anything else is the time limit.
    if (!error.isEmpty()) {
      developerLog(kMediaRoomLog, LogLevel::warning, QStringLiteral("could not leave the room cleanly: ") + error);
    }
  }
  release();
}

void LiveKitMediaRoom::release() {
  if (released_) return;
  // Set before the call, so an event raised during the release finds no peer instead of reading
  // the room.
  released_ = true;
  room_->release();
}

QCoro::Task<> LiveKitMediaRoom::close() {
  const LifetimeGuard alive = lifetime_.guard();
  if (closed_) co_return;
  // Set before the first wait: a second close() returns at once, and a connect() still joining
  // sees it when it resumes.
  closed_ = true;
  if (preview_) {
    preview_->stop();
    preview_.reset();
  }
  if (joined_) {
    auto leaving = leave();
    co_await std::move(leaving);
    if (!alive) co_return;
  } else {
    release();
  }
  // Closed last, so signals raised while leaving still reach the listeners.
  signals_.close();
}

// Does nothing before the join or after the release. No lifetime guard is needed, because no
// member is used after the wait.
QCoro::Task<> LiveKitMediaRoom::setMicrophone(bool on) {
  if (!joined_ || released_) co_return;
  const auto room = room_;
  LiveKitDone switching([room, on](livekit::Done done) { room->setMicrophoneEnabled(on, std::move(done)); });
  const QString error = co_await switching;
  if (!error.isEmpty()) throw MediaRoomError(error.toStdString());
}

// After the join this publishes or switches the room's camera; before it, only the local preview
// is created, muted or unmuted.
QCoro::Task<> LiveKitMediaRoom::setCamera(bool on, CameraFacing facing) {
  const LifetimeGuard alive = lifetime_.guard();
  if (joined_ && !released_) {
    const auto room = room_;
    if (!preview_ || !on) {
      LiveKitDone switching([room, on, facing](livekit::Done done) {
        room->setCameraEnabled(on, cameraOptions(facing), std::move(done));
      });
      const QString error = co_await switching;
      if (!error.isEmpty()) throw MediaRoomError(error.toStdString());
    } else {
      // The preview becomes the published camera: no second capture.
      auto track = std::move(preview_);
      preview_.reset();
      LiveKitDone publishing([room, track](livekit::Done done) { room->publishCameraTrack(track, std::move(done)); });
      const QString error = co_await publishing;
      if (!error.isEmpty()) {
        // A camera that was not handed over does not go on capturing.
        track->stop();
        throw MediaRoomError(error.toStdString());
      }
      // The preview may have been muted by switching the camera off before the join.
      track->setMuted(false);
    }
    if (!alive) co_return;
  } else if (!on) {
    // Muting keeps the track, so switching on again reuses it without creating another.
    if (preview_) preview_->setMuted(true);
  } else {
    if (!preview_ && !closed_) {
      QString error;
      preview_ = room_->createCameraTrack(cameraOptions(facing), &error);
      if (!preview_) throw MediaRoomError(error.toStdString());
    }
    if (preview_) preview_->setMuted(false);
  }
  send(RoomLocalVideoChanged{});
}

QCoro::Task<> LiveKitMediaRoom::startPreview(CameraFacing facing) {
  if (closed_ || preview_) co_return;
  QString error;
  preview_ = room_->createCameraTrack(cameraOptions(facing), &error);
  if (!preview_) throw MediaRoomError(error.toStdString());
  send(RoomLocalVideoChanged{});
}

// Prefers the published camera while it runs and falls back to the preview, so the view and
// setFacing() work both before and after the join.
std::shared_ptr<livekit::LocalCameraTrack> LiveKitMediaRoom::localCameraTrack() const {
  if (!released_) {
    if (auto published = room_->publishedCamera(); published && !published->isStopped()) return published;
  }
  return preview_;
}

QCoro::Task<> LiveKitMediaRoom::setFacing(CameraFacing facing) {
  const auto track = localCameraTrack();
  if (!track) co_return;
  track->switchCamera(facing == CameraFacing::back);
  send(RoomLocalVideoChanged{});
}

// Gives no view while the camera is muted or stopped, even though the track still exists.
std::optional<CallVideoView> LiveKitMediaRoom::localView(bool mirror) const {
  const auto track = localCameraTrack();
  if (!track || track->isMuted() || track->isStopped()) return std::nullopt;
  return CallVideoView{track->frames(), mirror, QStringLiteral("call.localVideo.live")};
}

std::optional<CallVideoView> LiveKitMediaRoom::remoteView() const {
  const auto video = peerVideo();
  if (!video) return std::nullopt;
  auto frames = room_->remoteVideo(video->trackSid);
  if (!frames) return std::nullopt;
  return CallVideoView{std::move(frames), false, QStringLiteral("call.remoteVideo.live")};
}

}  // namespace talvio
