/*
 * Implements the client, room, camera track and frame interfaces in memory and records the calls
 * it gets in public fields that a test reads back. The helpers that imitate the remote side change
 * the room's state first and then call the event handler synchronously, so a handler that queries
 * the room sees the new state. A join stays pending until finishJoin, while microphone, camera and
 * publish requests answer before they return, with the error text a test has set or with none. A
 * leave also answers at once unless holdLeave_ is set.
 */
#pragma once

// A LiveKit client whose room a test drives by hand: it answers joins and
// publishes when told, and raises the room events the test asks for. For the
// rules of the room wrapper and the engine (which events become which
// signals); the real client is tested against the dev backend's stand-in.

#include "features/calls/data/livekit/livekit_client.h"

#include <QImage>

#include <map>
#include <memory>
#include <vector>

namespace talvio::scripted {

class Frames : public VideoFrames {
 public:
  QImage latest() const override { return image_; }
  std::uint64_t frameCount() const override { return count_; }
  int addListener(std::function<void()> changed) override {
    // The counter goes up before use, so ids start at 1 and an id is not handed out again after
    // its listener is removed.
    listeners_[++nextListener_] = std::move(changed);
    return nextListener_;
  }
  void removeListener(int id) override { listeners_.erase(id); }
  // A frame arrives, and the listeners hear of it.
  void push(QImage image) {
    // Image and count change before the listeners run, so a listener that calls latest() or
    // frameCount() already gets the new frame.
    image_ = std::move(image);
    ++count_;
    // Iterates over a copy, because a listener may add or remove listeners while it runs and would
    // otherwise disturb the loop. A listener removed during a push is still called in that round.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners) listener();
  }
  std::size_t listenerCount() const { return listeners_.size(); }

 private:
  QImage image_;
  std::uint64_t count_ = 0;
  std::map<int, std::function<void()>> listeners_;
  int nextListener_ = 0;
};

// Muting and stopping only set flags here: the frames object stays the same and can still be
// listened to.
class CameraTrack : public livekit::LocalCameraTrack {
 public:
  std::shared_ptr<VideoFrames> frames() override { return frames_; }
  void setMuted(bool muted) override { muted_ = muted; }
  bool isMuted() const override { return muted_; }
  void switchCamera(bool backFacing) override {
    backFacing_ = backFacing;
    // Counts calls, not changes: two calls with the same side give 2.
    ++switches_;
  }
  void stop() override { stopped_ = true; }
  bool isStopped() const override { return stopped_; }

  bool muted_ = false;
  bool stopped_ = false;
  // The room also writes this directly from the capture options, without adding to switches_.
  bool backFacing_ = false;
  int switches_ = 0;

 private:
  std::shared_ptr<Frames> frames_ = std::make_shared<Frames>();
};

class Room : public livekit::Room {
 public:
  void setEventHandler(std::function<void(const livekit::RoomEvent&)> handler) override { handler_ = std::move(handler); }
  void connect(const QString& url, const QString& token, livekit::Done done) override {
    url_ = url;
    token_ = token;
    // Kept and not called, which leaves the join open. A second connect before finishJoin replaces
    // this callback, and the first one is then not answered.
    join_ = std::move(done);
  }
  void disconnect(std::function<void()> done) override {
    ++disconnects_;
    // A held leave only raises the count: no disconnected event goes out and connected_ keeps its
    // value until the test acts.
    if (holdLeave_) {
      // The client never confirms until the test answers for it.
      leave_ = std::move(done);
      return;
    }
    connected_ = false;
    livekit::RoomEvent left;
    left.kind = livekit::RoomEvent::Kind::disconnected;
    left.clientInitiated = true;
    // The event goes out before done, so the handler hears of the disconnect before the caller's
    // callback runs.
    raise(left);
    done();
  }
  void setMicrophoneEnabled(bool on, livekit::Done done) override {
    // Recorded before the answer, so a request that fails with microphoneError_ is in the list
    // too.
    microphoneCalls_.push_back(on);
    done(microphoneError_);
  }
  void setCameraEnabled(bool on, const livekit::CameraCaptureOptions& options, livekit::Done done) override {
    cameraCalls_.push_back(on);
    // A failure returns before camera_ is touched, so an earlier track keeps its mute state and
    // stays published.
    if (!cameraError_.isEmpty()) {
      done(cameraError_);
      return;
    }
    // The track is made the first time the camera goes on and is then kept. Turning the camera off
    // mutes it, so publishedCamera() stays non-null; turning it off before it was ever on makes no
    // track and still succeeds.
    if (on && !camera_) camera_ = std::make_shared<CameraTrack>();
    if (camera_) {
      camera_->setMuted(!on);
      camera_->backFacing_ = options.backFacing;
    }
    done({});
  }
  std::shared_ptr<livekit::LocalCameraTrack> createCameraTrack(const livekit::CameraCaptureOptions& options,
                                                               QString* error) override {
    // Only the failing path writes to error, so the pointer must be valid whenever createError_ is
    // set.
    if (!createError_.isEmpty()) {
      *error = createError_;
      return nullptr;
    }
    auto track = std::make_shared<CameraTrack>();
    track->backFacing_ = options.backFacing;
    // Shares ownership, so a test can still look at a track that its caller has dropped or not
    // published.
    created_.push_back(track);
    return track;
  }
  void publishCameraTrack(std::shared_ptr<livekit::LocalCameraTrack> track, livekit::Done done) override {
    if (!publishError_.isEmpty()) {
      done(publishError_);
      return;
    }
    // The cast is unchecked: the track must be a CameraTrack of this namespace, as the ones from
    // createCameraTrack are.
    camera_ = std::static_pointer_cast<CameraTrack>(track);
    done({});
  }
  std::shared_ptr<livekit::LocalCameraTrack> publishedCamera() const override { return camera_; }
  std::vector<livekit::RemoteParticipant> remoteParticipants() const override { return participants_; }
  std::shared_ptr<VideoFrames> remoteVideo(const QString& sid) const override {
    // The remote videos share one Frames object; the sid only decides between that object and
    // null.
    return subscribedVideo(sid) ? remoteFrames_ : nullptr;
  }
  void release() override { ++releases_; }

  // The join answers: success (the room reports that it connected) or an error.
  void finishJoin(const QString& error = {}) {
    // Moved out and cleared before the handler or the callback runs, so joinWaiting() is already
    // false for them and a callback may start a new connect.
    auto done = std::move(join_);
    join_ = nullptr;
    if (error.isEmpty()) {
      connected_ = true;
      // The connected event comes before the join's own callback. With an error there is no event
      // and connected_ is left alone.
      raise(event(livekit::RoomEvent::Kind::connected));
    }
    if (done) done(error);
  }
  bool joinWaiting() const { return static_cast<bool>(join_); }

  static livekit::RoomEvent event(livekit::RoomEvent::Kind kind) {
    livekit::RoomEvent made;
    made.kind = kind;
    return made;
  }
  void raise(const livekit::RoomEvent& event) {
    // An event raised before setEventHandler is dropped, not kept for later.
    if (handler_) handler_(event);
  }
  // A remote participant comes, with a camera track (subscribed) or none.
  void addPeer(const QString& identity, bool camera, bool cameraMuted = false,
               livekit::TrackSource source = livekit::TrackSource::camera) {
    // Raises no event, so it can fill the room before the join. The track's sid is built from the
    // identity: "anna" gets "anna-video".
    livekit::RemoteParticipant peer{identity, {}};
    if (camera) {
      peer.publications.push_back({.sid = identity + QStringLiteral("-video"),
                                   .kind = livekit::TrackKind::video,
                                   .source = source,
                                   .muted = cameraMuted,
                                   .subscribed = true});
    }
    participants_.push_back(peer);
  }
  void peerJoins(const QString& identity, bool camera) {
    addPeer(identity, camera);
    raise(event(livekit::RoomEvent::Kind::participantConnected));
  }
  void peerLeaves(const QString& identity) {
    // Removed before the event, so a handler that lists the participants no longer finds this one.
    std::erase_if(participants_, [&](const livekit::RemoteParticipant& p) { return p.identity == identity; });
    raise(event(livekit::RoomEvent::Kind::participantDisconnected));
  }
  // A peer already in the room publishes its camera, and it is subscribed.
  void peerCameraArrives(const QString& identity) {
    for (auto& participant : participants_) {
      // An unknown identity adds no publication, yet the event below is still raised.
      if (participant.identity != identity) continue;
      participant.publications.push_back({.sid = identity + QStringLiteral("-video"),
                                           .kind = livekit::TrackKind::video,
                                           .source = livekit::TrackSource::camera,
                                           .muted = false,
                                           .subscribed = true});
    }
    raise(event(livekit::RoomEvent::Kind::trackSubscribed));
  }
  std::shared_ptr<Frames> remoteFrames() const { return remoteFrames_; }
  void muteRemoteVideo(const QString& identity, bool muted) {
    for (auto& participant : participants_) {
      for (auto& publication : participant.publications) {
        // Applies to all publications of that participant, whatever their kind or source.
        if (participant.identity == identity) publication.muted = muted;
      }
    }
    raise(event(muted ? livekit::RoomEvent::Kind::trackMuted : livekit::RoomEvent::Kind::trackUnmuted));
  }
  void quality(livekit::ConnectionQuality quality, bool local) {
    auto changed = event(livekit::RoomEvent::Kind::connectionQualityChanged);
    changed.quality = quality;
    changed.local = local;
    raise(changed);
  }

  QString url_;
  QString token_;
  QString microphoneError_;
  QString cameraError_;
  QString createError_;
  QString publishError_;
  std::vector<bool> microphoneCalls_;
  std::vector<bool> cameraCalls_;
  std::vector<std::shared_ptr<CameraTrack>> created_;
  std::shared_ptr<CameraTrack> camera_;
  std::vector<livekit::RemoteParticipant> participants_;
  int disconnects_ = 0;
  int releases_ = 0;
  bool holdLeave_ = false;
  std::function<void()> leave_;
  bool connected_ = false;

 private:
  bool subscribedVideo(const QString& sid) const {
    for (const auto& participant : participants_) {
      for (const auto& publication : participant.publications) {
        // An unsubscribed publication counts as absent, so remoteVideo gives null for it.
        if (publication.sid == sid && publication.subscribed) return true;
      }
    }
    return false;
  }
  std::function<void(const livekit::RoomEvent&)> handler_;
  livekit::Done join_;
  std::shared_ptr<Frames> remoteFrames_ = std::make_shared<Frames>();
};

class Client : public livekit::Client {
 public:
  std::shared_ptr<livekit::Room> createRoom(const livekit::RoomOptions& options) override {
    options_ = options;
    rooms_.push_back(std::make_shared<Room>());
    // The client keeps a reference to each room, so a test can inspect one after the code under
    // test has let it go.
    return rooms_.back();
  }
  livekit::DeviceList devices() override { return {}; }
  livekit::ReceivedAudio receivedAudio() const override { return {}; }
  livekit::MediaFigures figures() const override { return {}; }
  QString unavailable() const override { return {}; }
  // The room created last. createRoom must have run before, since back() on an empty vector is
  // undefined.
  Room& room() { return *rooms_.back(); }

  livekit::RoomOptions options_;
  std::vector<std::shared_ptr<Room>> rooms_;
};

}  // namespace talvio::scripted
