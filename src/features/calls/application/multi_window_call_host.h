#pragma once

#include "core/utils/reactive/stream_controller.h"
#include "features/calls/application/call_window_session.h"
#include "features/calls/domain/call_window_host.h"
#include "features/calls/domain/media_engine.h"

#include <QSize>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace talvio {

// The switch for separate call windows: off in this build, so calls are drawn
// inside the main window and a "multi_window" launch opens nothing.
inline constexpr bool separateCallWindowsEnabled = false;

// Where calls are drawn: inside the main window, or in a separate call window.
enum class CallWindowsMode { inlineWindow, separate };

// What the running program offers for separate call windows.
struct CallWindowsHost {
  bool separateWindows = false;
  // Offered only where the build has them switched on, test run or not.
  static CallWindowsHost current();
  CallWindowsMode mode() const { return separateWindows ? CallWindowsMode::separate : CallWindowsMode::inlineWindow; }
  bool operator==(const CallWindowsHost&) const = default;
};

// Shows the call's surface in the separate call window and falls back to
// drawing it inside the main window (through the in-app host) when there is
// no window; the actions of both arrive on one stream. Every step that talks
// to the call window runs in order through one queue.
class MultiWindowCallHost final : public CallWindowHost, public std::enable_shared_from_this<MultiWindowCallHost> {
 public:
  using ThemeName = std::function<QString()>;
  MultiWindowCallHost(std::shared_ptr<CallWindowSession> session, std::shared_ptr<CallWindowHost> inApp,
                      ThemeName themeName);
  // Starts listening; called once, right after construction.
  void start();

  Stream<CallWindowAction> actions() const override { return actions_.stream(); }
  void show(CallWindowSurface surface, const Call& call, bool focus) override;
  void update(const Call& call) override;
  void hide() override;
  void focusWindow() override;
  void dispose() override;
  // Sends the current theme to a shown call window.
  void refreshTheme();
  // Completes when the steps queued so far have run.
  QCoro::Task<> settled();

  CallWindowSurface surface() const { return surface_; }
  std::optional<QSize> placedSize() const { return placedSize_; }

 private:
  void run(std::function<QCoro::Task<>()> step);
  QCoro::Task<> present(bool focus);
  void fallBack(bool focus);
  void queueUpdate();
  QCoro::Task<> sendUpdate();
  QCoro::Task<> hideWindow();
  void windowLost();
  void passOn(CallWindowAction action);

  std::shared_ptr<CallWindowSession> session_;
  std::shared_ptr<CallWindowHost> inApp_;
  ThemeName themeName_;
  StreamController<CallWindowAction> actions_;
  std::vector<Subscription> subscriptions_;
  CallWindowCompletion tail_;
  CallWindowSurface surface_ = CallWindowSurface::none;
  std::optional<Call> call_;
  std::optional<QSize> placedSize_;
  bool shown_ = false;
  bool updateQueued_ = false;
  bool disposed_ = false;
};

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
  QCoro::Task<> forward(QString method, QVariantMap arguments);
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
