#pragma once

#include "core/utils/reactive/stream_controller.h"
#include "core/utils/reactive/value_stream.h"
#include "features/calls/call_windows/domain/call_window_channel.h"
#include "features/calls/domain/media_engine.h"

#include <QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace talvio {

// What a separate call window draws: the surface, the call and the theme
// ("system", "light" or "dark").
struct CallWindowState {
  CallWindowSurface surface = CallWindowSurface::none;
  std::optional<Call> call;
  QString theme = QStringLiteral("system");

  bool operator==(const CallWindowState&) const = default;
};

// Where the call window's media stands.
enum class CallWindowMediaState { none, previewing, joining, joined };

// The call video of the call window: its media engine's views once it exists.
class CallWindowEngineVideo final : public CallVideo {
 public:
  void setEngine(std::shared_ptr<MediaEngine> engine);
  std::optional<CallVideoView> localView(bool mirror) const override;
  std::optional<CallVideoView> remoteView() const override;
  int addVideoListener(std::function<void()> changed) override;
  void removeVideoListener(int id) override;

 private:
  void notify();

  std::shared_ptr<MediaEngine> engine_;
  std::shared_ptr<CallVideo> engineVideo_;
  int engineListener_ = 0;
  std::map<int, std::function<void()>> listeners_;
  int nextListener_ = 1;
};

// The engine of a separate call window: draws whatever call the main window
// sends, runs the call's media when told to, and reports the user's actions
// and the media's events back. It keeps no call state of its own.
class CallWindowEngine final : public std::enable_shared_from_this<CallWindowEngine> {
 public:
  using MediaEngineFactory = std::function<std::shared_ptr<MediaEngine>()>;

  CallWindowEngine(std::shared_ptr<CallWindowChannel> channel, MediaEngineFactory mediaEngineFactory,
                   std::shared_ptr<CallWindowSelf> self);
  ~CallWindowEngine();

  // Registers the handler, then tells the main window it is ready.
  QCoro::Task<> start();
  void act(CallWindowAction action);
  // Minimises, or dismisses a call whose phase cannot be minimised.
  void minimise();
  void toggleMaximise();
  void startDragging();
  // Stops answering and lets go of the channel.
  void dispose();

  const CallWindowState& state() const { return state_.value(); }
  Stream<CallWindowState> watchState() const { return state_.watch(); }
  // Fires for each close request of the system on the window.
  Stream<int> pulses() const { return pulse_.stream(); }
  std::shared_ptr<CallWindowEngineVideo> video() const { return video_; }
  CallWindowMediaState mediaState() const { return mediaState_; }
  bool isReleased() const { return released_; }

  // One request from the main window, read and answered: its reply, or the refusal.
  QCoro::Task<CallWindowReply> handle(QString method, QVariantMap arguments);

 private:
  QCoro::Task<CallWindowReply> answer(const CallWindowRequest& request);
  // The requests that change something, each taken by value: the request read
  // from the channel is gone before a media step ends.
  QCoro::Task<CallWindowReply> serve(CallWindowBind bind);
  QCoro::Task<CallWindowReply> serve(CallWindowShow show);
  QCoro::Task<CallWindowReply> serve(CallWindowUpdate update);
  QCoro::Task<CallWindowReply> serve(CallWindowHide hide);
  QCoro::Task<CallWindowReply> serve(CallWindowRelease release);
  QCoro::Task<CallWindowReply> serve(CallWindowPreview preview);
  QCoro::Task<CallWindowReply> serve(CallWindowJoin join);
  QCoro::Task<CallWindowReply> serve(CallWindowMicrophone microphone);
  QCoro::Task<CallWindowReply> serve(CallWindowCamera camera);
  QCoro::Task<CallWindowReply> serve(CallWindowFacing facing);
  QCoro::Task<CallWindowReply> serve(CallWindowLeave leave);

  std::shared_ptr<MediaEngine> mediaEngine();
  QCoro::Task<> send(CallWindowNotice notice);
  // Null when the step ends, the "media" refusal when it fails.
  QCoro::Task<CallWindowReply> mediaStep(std::function<QCoro::Task<>()> step);
  QCoro::Task<CallWindowReply> leave();
  void hide();

  std::shared_ptr<CallWindowChannel> channel_;
  MediaEngineFactory mediaEngineFactory_;
  std::shared_ptr<CallWindowSelf> self_;
  ValueStream<CallWindowState> state_{CallWindowState{}};
  StreamController<int> pulse_;
  std::shared_ptr<CallWindowEngineVideo> video_ = std::make_shared<CallWindowEngineVideo>();
  std::shared_ptr<MediaEngine> media_;
  Subscription mediaEvents_;
  CallWindowMediaState mediaState_ = CallWindowMediaState::none;
  bool released_ = false;
  bool listening_ = false;
  bool disposed_ = false;
};

}  // namespace talvio
