#pragma once

#include "core/utils/lifetime.h"
#include "core/utils/reactive/stream_controller.h"
#include "features/calls/data/livekit/livekit_client.h"
#include "features/calls/data/livekit/room_signal.h"
#include "features/calls/domain/call_media_enums.h"
#include "features/calls/domain/call_video.h"

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace talvio {

// A room operation that failed: the text says why, never with an address or token.
class MediaRoomError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One LiveKit room for one call: the call's capture and publish settings,
// joining and leaving, the microphone and camera, a camera preview before the
// join, the peer's camera video and the two views, and the client's room
// events turned into RoomSignals. Never reused after close().
class LiveKitMediaRoom {
 public:
  // How long leaving waits for the client to confirm; after that the room is
  // released all the same, so a hang-up always ends.
  static constexpr std::chrono::milliseconds kLeaveLimit{5000};

  explicit LiveKitMediaRoom(livekit::Client& client, std::chrono::milliseconds leaveLimit = kLeaveLimit);
  ~LiveKitMediaRoom();
  LiveKitMediaRoom(const LiveKitMediaRoom&) = delete;
  LiveKitMediaRoom& operator=(const LiveKitMediaRoom&) = delete;

  // The settings every call uses.
  static livekit::RoomOptions roomOptions();
  static livekit::CameraCaptureOptions cameraOptions(CameraFacing facing);

  Stream<RoomSignal> signals() const { return signals_.stream(); }
  // Throws MediaRoomError: "the room is closed" after close(), "the room was
  // closed while it joined" when close() came during the join, else the client's reason.
  QCoro::Task<> connect(QString url, QString token);
  QCoro::Task<> close();
  // These throw MediaRoomError when the client refuses.
  QCoro::Task<> setMicrophone(bool on);
  QCoro::Task<> setCamera(bool on, CameraFacing facing);
  QCoro::Task<> startPreview(CameraFacing facing);
  QCoro::Task<> setFacing(CameraFacing facing);

  bool hasPeer() const;
  bool hasPeerVideo() const;
  std::optional<CallVideoView> localView(bool mirror) const;
  std::optional<CallVideoView> remoteView() const;

  bool isJoined() const { return joined_; }
  bool isClosed() const { return closed_; }

 private:
  struct PeerVideo {
    QString trackSid;
  };
  void onEvent(const livekit::RoomEvent& event);
  void peersChanged();
  void peerVideoMaybeChanged();
  std::optional<PeerVideo> peerVideo() const;
  std::shared_ptr<livekit::LocalCameraTrack> localCameraTrack() const;
  QCoro::Task<> leave();
  void release();
  void send(RoomSignal signal);

  std::shared_ptr<livekit::Room> room_;
  std::chrono::milliseconds leaveLimit_;
  StreamController<RoomSignal> signals_;
  std::shared_ptr<livekit::LocalCameraTrack> preview_;
  bool joined_ = false;
  bool closed_ = false;
  bool released_ = false;
  bool lastPeerVideo_ = false;
  Lifetime lifetime_;
};

}  // namespace talvio
