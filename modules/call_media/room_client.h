/*
 * Declares the livekit::Room implementation that works through an FfiClient and a SpeakerOutput.
 * Callers start joining, leaving and publishing here and get their results through completion
 * callbacks. The join answer and room events come in as protobuf messages, each with a HandleBag
 * beside it. What the room holds is kept in FfiHandle members, shared pointers and plain flags, so
 * declaration order also sets the order in which they are let go.
 */
#pragma once

#include "audio_devices.h"
#include "ffi_client.h"
#include "frame_store.h"
#include "local_camera_track.h"

#include <map>
#include <memory>
#include <optional>

namespace talvio::callmedia {

struct ModuleSettings {
  bool testPatternCamera = false;
};

// Tracks of peers received now, in every room.
int receivedRemoteTracks();

// One room of the client library for one call: joining and leaving, the
// microphone and camera tracks this side publishes, and the remote tracks it
// receives (sound to the speaker, pictures to frame stores).
class RoomClient : public livekit::Room, public std::enable_shared_from_this<RoomClient> {
 public:
  RoomClient(FfiClient& ffi, SpeakerOutput& speaker, const livekit::RoomOptions& options, ModuleSettings settings);
  ~RoomClient() override;

  void setEventHandler(std::function<void(const livekit::RoomEvent&)> handler) override;
  void connect(const QString& url, const QString& token, livekit::Done done) override;
  void disconnect(std::function<void()> done) override;
  void setMicrophoneEnabled(bool on, livekit::Done done) override;
  void setCameraEnabled(bool on, const livekit::CameraCaptureOptions& options, livekit::Done done) override;
  std::shared_ptr<livekit::LocalCameraTrack> createCameraTrack(const livekit::CameraCaptureOptions& options,
                                                               QString* error) override;
  void publishCameraTrack(std::shared_ptr<livekit::LocalCameraTrack> track, livekit::Done done) override;
  // Null until a camera track is set. The caller shares ownership, so the track it got stays alive
  // even after camera_ is replaced or cleared.
  std::shared_ptr<livekit::LocalCameraTrack> publishedCamera() const override { return camera_; }
  std::vector<livekit::RemoteParticipant> remoteParticipants() const override;
  std::shared_ptr<livekit::VideoFrames> remoteVideo(const QString& trackSid) const override;
  void release() override;

 private:
  // Members are destroyed from the last one up, so the stream handle goes before the track handle
  // it is listed after.
  struct RemoteTrack {
    FfiHandle track;
    FfiHandle stream;
    int speakerStream = 0;
    std::shared_ptr<FrameStore> frames;
  };
  struct Publication {
    livekit::TrackPublication info;
  };
  // A publication of the peer that this side receives.
  struct ReceivedPublication {
    QString identity;
    QString sid;
    FfiHandle publication;
  };
  struct Participant {
    QString identity;
    std::vector<livekit::TrackPublication> publications;
  };
  // The track is declared after the source and so is destroyed before it; keep that order when
  // adding members. The waiting list can hold several completions at once.
  struct Microphone {
    std::unique_ptr<MicrophoneCapture> capture;
    std::shared_ptr<EchoCanceller> canceller;
    // The word "class" declares MicrophoneSender in this namespace on the spot; a shared_ptr
    // member can do with the incomplete type.
    std::shared_ptr<class MicrophoneSender> sender;
    FfiHandle source;
    FfiHandle track;
    bool published = false;
    bool publishing = false;
    bool wanted = false;
    std::vector<livekit::Done> waiting;
  };

  void joined(const proto::ConnectCallback& answer, HandleBag& handles, livekit::Done done);
  void roomEvent(const proto::RoomEvent& event, HandleBag& handles);
  void emit(livekit::RoomEvent event);
  void leftRoom(bool clientInitiated);
  void libraryFailed();
  void considerReceiving(const QString& identity, const proto::OwnedTrackPublication& publication, HandleBag& handles);
  bool askToReceive(const FfiHandle& publication);
  void askAgainToReceive();
  // Takes the track handle by value, so the caller has to move it in, whereas askToReceive() only
  // borrows its handle.
  void subscribe(const QString& identity, FfiHandle track, const proto::TrackInfo& info);
  void unsubscribe(const QString& trackSid);
  void dropRemoteTracks();
  livekit::TrackPublication* publication(const QString& identity, const QString& sid);
  void publish(std::uint64_t trackHandle, const proto::TrackPublishOptions& options,
               std::function<void(const QString& error, const QString& sid)> done);
  void publishMicrophone();
  void microphoneSettled(const QString& error);
  void microphoneFailed(const QString& why);
  void dropMicrophoneCapture();
  // Drops the microphone's track, and its source once that can go safely.
  void letGoOfMicrophoneTrack();
  void applyMicrophone();
  void sendDisconnect(std::function<void()> done);

  // Both are references, so the FfiClient and the SpeakerOutput must outlive this room.
  FfiClient& ffi_;
  SpeakerOutput& speaker_;
  livekit::RoomOptions options_;
  ModuleSettings settings_;
  std::function<void(const livekit::RoomEvent&)> handler_;

  // Declared ahead of the participants, tracks, microphone and camera, so these two handles are
  // destroyed after all of those.
  FfiHandle room_;
  FfiHandle localParticipant_;
  QString localIdentity_;
  int roomListener_ = 0;
  int failureListener_ = 0;
  // The caller's completion of a join under way; a release answers it at once.
  std::weak_ptr<livekit::Done> joinPending_;
  bool joining_ = false;
  bool connected_ = false;
  bool leaving_ = false;
  bool left_ = false;
  bool released_ = false;

  // Publications are stored by value in vectors, so a pointer to one may dangle once its vector
  // grows or loses elements.
  std::vector<Participant> participants_;
  std::map<QString, RemoteTrack> remoteTracks_;
  // One slot per kind: only a single camera and a single microphone publication can be remembered
  // at a time.
  ReceivedPublication peerCamera_;
  ReceivedPublication peerMicrophone_;
  Microphone microphone_;
  std::shared_ptr<CameraTrack> camera_;
};

}  // namespace talvio::callmedia
