#pragma once

#include "core/utils/reactive/stream_controller.h"
#include "features/calls/call_windows/application/call_window_session.h"
#include "features/calls/domain/call_video.h"
#include "features/calls/domain/media_engine.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace talvio {

// The call's media engine when calls run in separate windows: each call's
// media run in the call window when there is one, else in a local engine of
// the main window, and that side's events are replayed.
class CallWindowMediaEngine final : public MediaEngine,
                                    public CallVideo,
                                    public std::enable_shared_from_this<CallWindowMediaEngine> {
 public:
  enum class Target { none, window, local };
  using LocalEngineFactory = std::function<std::shared_ptr<MediaEngine>()>;

  CallWindowMediaEngine(std::shared_ptr<CallWindowSession> session, LocalEngineFactory localEngineFactory);
  void start();

  Stream<MediaEvent> events() const override { return events_.stream(); }
  // Only the loudspeaker: the call window's sound goes where the desktop sends it.
  AudioRoutes audioRoutes() const override { return {AudioRoute::speaker}; }
  QCoro::Task<> connect(QString url, QString token, bool microphone, bool camera) override;
  QCoro::Task<> disconnect() override;
  QCoro::Task<> startPreview(CameraFacing facing) override;
  QCoro::Task<> setMicrophoneEnabled(bool on) override;
  QCoro::Task<> setCameraEnabled(bool on) override;
  QCoro::Task<> setCameraFacing(CameraFacing facing) override;
  QCoro::Task<> setAudioRoute(AudioRoute route) override;
  std::optional<CallVideoView> localView(bool mirror) const override;
  std::optional<CallVideoView> remoteView() const override;
  int addVideoListener(std::function<void()> changed) override;
  void removeVideoListener(int id) override;
  void dispose() override;

  Target target() const { return target_; }
  // The local engine, once made (the provider disposes it).
  std::shared_ptr<MediaEngine> localEngine() const { return local_; }

 private:
  QCoro::Task<> pick();
  std::shared_ptr<MediaEngine> local();
  QCoro::Task<> forward(CallWindowRequest request);
  void notifyVideo();

  std::shared_ptr<CallWindowSession> session_;
  LocalEngineFactory localEngineFactory_;
  std::shared_ptr<MediaEngine> local_;
  Subscription localEvents_;
  int localVideoListener_ = 0;
  std::vector<Subscription> subscriptions_;
  StreamController<MediaEvent> events_;
  std::map<int, std::function<void()>> videoListeners_;
  int nextVideoListener_ = 1;
  Target target_ = Target::none;
  bool disposed_ = false;
};

}  // namespace talvio
