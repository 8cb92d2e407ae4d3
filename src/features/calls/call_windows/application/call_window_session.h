#pragma once

#include "core/network/shared_load.h"
#include "core/utils/reactive/stream_controller.h"
#include "features/calls/call_windows/domain/call_window_channel.h"
#include "features/calls/domain/media_event.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvio {

// The main window's side of the separate call window: makes the window when a
// call first needs it and waits for it to report "ready", carries requests to
// it with time limits, hears its actions and media events, notices when it is
// lost, closes it, and gives up on separate windows after two failures in a
// row (creations, or losses during one call): calls then stay in the main
// window for the rest of the session. Lives on the UI thread.
class CallWindowSession final : public std::enable_shared_from_this<CallWindowSession> {
 public:
  // Brings the main window forward; unless `evenIfHidden`, not while it is hidden.
  using FocusMainWindow = std::function<QCoro::Task<>(bool evenIfHidden)>;

  static constexpr std::chrono::milliseconds kReadyLimit{5000};
  static constexpr std::chrono::milliseconds kReleaseLimit{2000};
  // A window that takes its id and never answers would hold every later
  // creation waiting on this one.
  static constexpr std::chrono::milliseconds kWindowReplyLimit{5000};

  CallWindowSession(std::shared_ptr<CallWindowFactory> factory, std::shared_ptr<CallWindowChannel> channel,
                    std::shared_ptr<CallClock> clock, FocusMainWindow focusMainWindow);
  ~CallWindowSession();

  // The current window, a new one, or none (disposed, gave up, or it could not be made).
  QCoro::Task<std::shared_ptr<CallWindow>> ensure();
  // Throws CallWindowGoneException ("no call window" without a current
  // window), CallWindowTimeout when `within` passes (the window is then lost),
  // and the call window's refusals.
  QCoro::Task<QVariant> send(CallWindowRequest request, std::optional<std::chrono::milliseconds> within = std::nullopt);
  // Releases and closes the current window; a further call while one runs shares it.
  QCoro::Task<> destroy();
  QCoro::Task<> focusMainWindow(bool evenIfHidden);
  // The call shown in the window is over: its losses no longer count.
  void noteCallOver() { lossesThisCall_ = 0; }
  QCoro::Task<> dispose();

  Stream<CallWindowAction> actions() const { return actions_.stream(); }
  Stream<MediaEvent> mediaEvents() const { return mediaEvents_.stream(); }
  Stream<int> windowLost() const { return windowLost_.stream(); }
  std::shared_ptr<CallWindow> currentWindow() const { return current_; }
  bool gaveUp() const { return gaveUp_; }
  bool isDisposed() const { return disposed_; }
  // The current call is drawn inside the main window; set by the host.
  bool inApp() const { return inApp_; }
  void setInApp(bool inApp) { inApp_ = inApp; }

 private:
  using WindowLoad = SharedLoad<std::shared_ptr<CallWindow>>;

  QCoro::Task<std::shared_ptr<CallWindow>> create();
  void hear(const CallWindowNotice& notice);
  QCoro::Task<QVariant> invoke(const CallWindowRequest& request);
  QCoro::Task<bool> teardown();
  QCoro::Task<bool> handBackAndDestroy(std::shared_ptr<CallWindow> window);
  void lose(const std::shared_ptr<CallWindow>& window);
  std::shared_ptr<SharedLoad<bool>> trackTeardown(std::function<QCoro::Task<bool>()> start);
  void countFailure(int count);

  std::shared_ptr<CallWindowFactory> factory_;
  std::shared_ptr<CallWindowChannel> channel_;
  std::shared_ptr<CallClock> clock_;
  FocusMainWindow focusMainWindow_;
  std::shared_ptr<CallWindow> current_;
  std::shared_ptr<WindowLoad> pendingCreation_;
  std::shared_ptr<SharedLoad<bool>> pendingTeardown_;
  std::shared_ptr<CallWindowCompletion> readyWait_;
  int creationFailures_ = 0;
  int lossesThisCall_ = 0;
  bool gaveUp_ = false;
  bool listening_ = false;
  bool disposed_ = false;
  bool disposing_ = false;
  StreamController<CallWindowAction> actions_;
  StreamController<MediaEvent> mediaEvents_;
  StreamController<int> windowLost_;
  bool inApp_ = false;
};

}  // namespace talvio
