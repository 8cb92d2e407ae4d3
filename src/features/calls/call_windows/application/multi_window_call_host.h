#pragma once

#include "core/utils/reactive/stream_controller.h"
#include "features/calls/call_windows/application/call_window_session.h"
#include "features/calls/domain/call_window_host.h"

#include <QSize>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace talvio {

// Shows the call's surface in the separate call window and falls back to
// drawing it inside the main window (through the in-app host) when there is
// no window; the actions of both arrive on one stream. Every step that talks
// to the call window runs in order through one queue.
class MultiWindowCallHost final : public CallWindowHost, public std::enable_shared_from_this<MultiWindowCallHost> {
 public:
  using ThemeName = std::function<QString()>;
  // How long "show", "update" and "hide" may take before the window counts as lost.
  static constexpr std::chrono::milliseconds kStepLimit{3000};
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

}  // namespace talvio
