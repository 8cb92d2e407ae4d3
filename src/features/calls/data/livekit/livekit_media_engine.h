#pragma once

#include "core/utils/clock.h"
#include "core/utils/lifetime.h"
#include "core/utils/reactive/stream_controller.h"
#include "features/calls/data/livekit/livekit_audio_devices.h"
#include "features/calls/data/livekit/livekit_media_room.h"
#include "features/calls/data/livekit/screen_wake_lock.h"
#include "features/calls/domain/media_engine.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace talvio {

// The media engine over one LiveKitMediaRoom per call: it interprets the
// room's signals as MediaEvents (one reconnecting for a lost connection and a
// lost peer together, reconnected only when both are back), keeps the wanted
// microphone, camera and facing, and gives the call its video views.
class LiveKitMediaEngine : public MediaEngine, public CallVideo {
 public:
  using RoomFactory = std::function<std::shared_ptr<LiveKitMediaRoom>()>;

  // Rooms come from the call media module unless `makeRoom` is given.
  LiveKitMediaEngine(std::shared_ptr<LiveKitAudioDevices> devices, bool desktop, RoomFactory makeRoom = {},
                     std::shared_ptr<ScreenWakeLock> wakeLock = std::make_shared<DesktopScreenWakeLock>());
  ~LiveKitMediaEngine() override;

  Stream<MediaEvent> events() const override { return events_.stream(); }
  AudioRoutes audioRoutes() const override { return routes_; }
  QCoro::Task<> connect(QString url, QString token, bool microphone, bool camera) override;
  QCoro::Task<> disconnect() override;
  QCoro::Task<> startPreview(CameraFacing facing) override;
  QCoro::Task<> setMicrophoneEnabled(bool on) override;
  QCoro::Task<> setCameraEnabled(bool on) override;
  QCoro::Task<> setCameraFacing(CameraFacing facing) override;
  QCoro::Task<> setAudioRoute(AudioRoute route) override;
  std::optional<CallVideoView> localView(bool mirror) const override;
  std::optional<CallVideoView> remoteView() const override;
  bool remoteStalled() const override { return remoteStalled_; }
  void dispose() override;

  int addVideoListener(std::function<void()> changed) override;
  void removeVideoListener(int id) override;

  // The room of the current call (tests).
  std::shared_ptr<LiveKitMediaRoom> currentRoom() const { return room_; }
  bool microphoneWanted() const { return microphoneOn_; }
  bool cameraWanted() const { return cameraOn_; }
  bool screenAwake() const { return screenAwake_; }

  // The address of a room as the client dials it: wss, or https turned into
  // wss; throws MediaJoinError for anything else.
  static QString roomAddress(const QString& url);

  // How long the peer's picture may go without a new frame before it counts
  // as stalled; and how long a picture that went with a lost peer or
  // connection is awaited once both are back before its camera counts as off.
  static constexpr std::chrono::milliseconds kRemoteStallLimit{2000};
  static constexpr std::chrono::milliseconds kHeldVideoLimit{5000};

 private:
  void makeRoom();
  void onSignal(const RoomSignal& signal);
  void announceIfReady();
  void cameraStopped();
  void microphoneStopped();
  void changed();
  void notifyVideo();
  void followRemoteFrames();
  void remoteFrameArrived();
  void setRemoteStalled(bool stalled);
  void bothBack();
  void emit(MediaEvent event);
  QCoro::Task<> refreshRoutes();
  QCoro::Task<> publishMicrophone(std::shared_ptr<LiveKitMediaRoom> room);
  QCoro::Task<> turnCameraOn(std::shared_ptr<LiveKitMediaRoom> room, QString what);
  QCoro::Task<bool> safely(QString what, std::function<QCoro::Task<>()> action);

  std::shared_ptr<LiveKitAudioDevices> devices_;
  bool desktop_;
  RoomFactory makeRoom_;
  std::shared_ptr<ScreenWakeLock> wakeLock_;
  StreamController<MediaEvent> events_;

  std::shared_ptr<LiveKitMediaRoom> room_;
  Subscription roomSignals_;
  Subscription routeChanges_;
  bool joined_ = false;
  bool announced_ = false;
  bool roomReconnecting_ = false;
  bool peerLost_ = false;
  bool microphoneOn_ = true;
  bool cameraOn_ = false;
  bool peerVideoOn_ = false;
  // This call's microphone stopped working after it started.
  bool microphoneFailed_ = false;
  // This call's room failed (its client library did).
  bool roomFailed_ = false;
  // The peer's picture went away with the peer or the connection: its camera
  // still counts as on until both are back and the picture stays away.
  bool peerVideoHeld_ = false;
  std::unique_ptr<TimerHandle> heldVideoTimer_;
  // The remote frames followed for stalls, and what was seen of them.
  std::shared_ptr<VideoFrames> watchedFrames_;
  int watchedListener_ = 0;
  std::uint64_t lastFrameCount_ = 0;
  bool sawRemoteFrame_ = false;
  bool remoteStalled_ = false;
  std::unique_ptr<TimerHandle> stallTimer_;
  bool screenAwake_ = false;
  bool disposed_ = false;
  CameraFacing facing_ = CameraFacing::front;
  AudioRoute route_ = AudioRoute::phone;
  AudioRoutes routes_{AudioRoute::phone, AudioRoute::speaker};
  std::map<int, std::function<void()>> videoListeners_;
  int nextVideoListener_ = 1;
  Lifetime lifetime_;
};

}  // namespace talvio
