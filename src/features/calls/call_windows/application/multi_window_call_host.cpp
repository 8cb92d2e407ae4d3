/*
 * Keeps the wanted surface and call in fields and brings the call window into line with them
 * through a queue of asynchronous steps. Public calls change the fields at once; a queued step
 * reads them when it runs, so it acts on the newest wish and returns early if the call was hidden
 * meanwhile. While the session's in-app flag is set, calls go straight to the in-app host instead.
 * The flag is set when no window can be had or it refuses to show, and hide() clears it.
 */
#include "features/calls/call_windows/application/multi_window_call_host.h"

#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"

namespace talvio {

namespace {

const QString kMultiWindowHostLog = QStringLiteral("talvio.calls.window");

void multiWindowHostWarning(const QString& message, std::exception_ptr error = {}) {
  developerLog(kMultiWindowHostLog, LogLevel::warning, message, std::move(error));
}

}  // namespace

MultiWindowCallHost::MultiWindowCallHost(std::shared_ptr<CallWindowSession> session,
                                         std::shared_ptr<CallWindowHost> inApp, ThemeName themeName)
    : session_(std::move(session)), inApp_(std::move(inApp)), themeName_(std::move(themeName)) {
  // Starts completed, so the first queued step has nothing to wait for.
  tail_.complete();
}

void MultiWindowCallHost::start() {
  // The host owns the session whose stream holds these listeners; a strong pointer in them would
  // close an ownership cycle.
  const std::weak_ptr<MultiWindowCallHost> weak = weak_from_this();
  subscriptions_.push_back(session_->actions().listen([weak](CallWindowAction action) {
    const auto self = weak.lock();
    // Just the side now drawing the call is heard, so a late action from the other one is dropped.
    if (!self || self->session_->inApp()) return;
    if (action == CallWindowAction::message) spawn(self->session_->focusMainWindow(true));
    self->passOn(action);
  }));
  subscriptions_.push_back(inApp_->actions().listen([weak](CallWindowAction action) {
    const auto self = weak.lock();
    if (self && self->session_->inApp()) self->passOn(action);
  }));
  subscriptions_.push_back(session_->windowLost().listen([weak](int) {
    if (const auto self = weak.lock()) self->windowLost();
  }));
}

void MultiWindowCallHost::passOn(CallWindowAction action) {
  if (surface_ != CallWindowSurface::none && !disposed_) actions_.add(action);
}

// Chains steps by handing over the tail: with A running, B waits for A's completion and C for B's.
// The tail is replaced before the coroutine starts, so a step queued from inside another lands
// behind it. Steps may capture a bare `this`, because `self` is held while they run.
void MultiWindowCallHost::run(std::function<QCoro::Task<>()> step) {
  const CallWindowCompletion previous = tail_;
  CallWindowCompletion mine;
  tail_ = mine;
  spawn([](CallWindowCompletion previous, CallWindowCompletion mine, std::function<QCoro::Task<>()> step,
           std::weak_ptr<MultiWindowCallHost> weak) -> QCoro::Task<> {
    co_await previous.wait();
    const auto self = weak.lock();
    if (self && !self->disposed_) {
      try {
        co_await step();
      } catch (...) {
        multiWindowHostWarning(QStringLiteral("a call window step failed"), std::current_exception());
      }
    }
    // Reached after a failed or skipped step too; otherwise all later steps and settled() would
    // wait forever.
    mine.complete();
  }(previous, mine, std::move(step), weak_from_this()));
}

QCoro::Task<> MultiWindowCallHost::settled() {
  const CallWindowCompletion tail = tail_;
  co_await tail.wait();
}

void MultiWindowCallHost::show(CallWindowSurface surface, const Call& call, bool focus) {
  if (surface == CallWindowSurface::none) {
    hide();
    return;
  }
  surface_ = surface;
  call_ = call;
  // Once a call is drawn in the main window it stays there until hide(), even if a window could be
  // made again.
  if (session_->inApp() || session_->gaveUp()) {
    session_->setInApp(true);
    inApp_->show(surface, call, focus);
    return;
  }
  run([this, focus] { return present(focus); });
}

QCoro::Task<> MultiWindowCallHost::present(bool focus) {
  auto ensuring = session_->ensure();
  const std::shared_ptr<CallWindow> window = co_await std::move(ensuring);
  // The call may have been hidden or moved in-app while the window was being made.
  if (!call_ || surface_ == CallWindowSurface::none || session_->inApp()) co_return;
  if (!window) {
    fallBack(focus);
    co_return;
  }
  // Copied because update() can replace the call while the send is suspended.
  const CallWindowSurface surface = surface_;
  const Call call = *call_;
  // Outcomes are noted here and handled after the try block, since co_await is not allowed inside
  // a catch handler.
  std::exception_ptr failure;
  bool lost = false;
  try {
    auto showing = session_->send(CallWindowShow{surface, call, themeName_()}, kStepLimit);
    co_await std::move(showing);
  } catch (const CallWindowGoneException&) {
    lost = true;
  } catch (const CallWindowTimeout&) {
    lost = true;
  } catch (...) {
    failure = std::current_exception();
  }
  // A lost window brings a new presentation through the window-lost stream.
  if (lost) co_return;
  if (failure) {
    multiWindowHostWarning(QStringLiteral("the call window did not show"), failure);
    fallBack(focus);
    co_return;
  }
  shown_ = true;
  // Content is sent before placing, so the window appears already filled. A card clears the placed
  // size, so the next full window is centred; showing a full window again keeps its position.
  if (surface == CallWindowSurface::card) {
    placedSize_.reset();
    auto placing = window->showCard(callCardSize(call));
    co_await std::move(placing);
  } else {
    const QSize size = callWindowSize(call);
    const bool centre = !placedSize_.has_value();
    placedSize_ = size;
    auto placing = window->showCall(size, centre, focus);
    co_await std::move(placing);
  }
}

void MultiWindowCallHost::fallBack(bool focus) {
  if (!call_ || surface_ == CallWindowSurface::none) return;
  session_->setInApp(true);
  placedSize_.reset();
  shown_ = false;
  inApp_->show(surface_, *call_, focus);
}

void MultiWindowCallHost::update(const Call& call) {
  if (surface_ == CallWindowSurface::none) return;
  call_ = call;
  if (session_->inApp()) {
    inApp_->update(call);
    return;
  }
  queueUpdate();
}

void MultiWindowCallHost::queueUpdate() {
  // Updates asked for while one is queued fold into it: it sends the call of its time.
  if (updateQueued_) return;
  updateQueued_ = true;
  run([this] {
    // Cleared as the step starts, not when it ends: an update arriving during the send queues
    // another step. Three updates before the start give one send with the third call.
    updateQueued_ = false;
    return sendUpdate();
  });
}

QCoro::Task<> MultiWindowCallHost::sendUpdate() {
  if (!call_ || !session_->currentWindow() || session_->inApp()) co_return;
  const Call call = *call_;
  const std::shared_ptr<CallWindow> window = session_->currentWindow();
  std::exception_ptr failure;
  try {
    auto sending = session_->send(CallWindowUpdate{call, themeName_()}, kStepLimit);
    co_await std::move(sending);
  } catch (...) {
    failure = std::current_exception();
  }
  // A missed update is just logged, as the next one carries the whole call again.
  if (failure) {
    multiWindowHostWarning(QStringLiteral("the call window missed an update"), failure);
    co_return;
  }
  // A voice call that turns into a video call grows, and is not centred again.
  if (surface_ == CallWindowSurface::window && placedSize_ && callWindowSize(call) != *placedSize_) {
    placedSize_ = callWindowSize(call);
    auto resizing = window->resizeCall(*placedSize_);
    co_await std::move(resizing);
  }
}

void MultiWindowCallHost::refreshTheme() {
  if (surface_ != CallWindowSurface::none && !session_->inApp()) queueUpdate();
}

void MultiWindowCallHost::focusWindow() {
  if (surface_ != CallWindowSurface::window) return;
  if (session_->inApp()) {
    inApp_->focusWindow();
    return;
  }
  // Queued so that a focus request right after show() finds the window placed.
  run([this]() -> QCoro::Task<> {
    const auto window = session_->currentWindow();
    if (surface_ == CallWindowSurface::window && !session_->inApp() && placedSize_ && window) window->focus();
    co_return;
  });
}

// Clearing the fields first turns presents and updates still in the queue into no-ops.
void MultiWindowCallHost::hide() {
  surface_ = CallWindowSurface::none;
  call_.reset();
  if (session_->inApp()) {
    inApp_->hide();
    session_->setInApp(false);
    return;
  }
  run([this] { return hideWindow(); });
}

QCoro::Task<> MultiWindowCallHost::hideWindow() {
  placedSize_.reset();
  const std::shared_ptr<CallWindow> window = session_->currentWindow();
  if (!window) co_return;
  // Read before hiding, because a hidden window no longer reports focus. The main window then
  // takes over, unless it is hidden itself.
  const bool hadFocus = window->isFocused();
  window->hide();
  if (hadFocus) {
    auto focusing = session_->focusMainWindow(false);
    co_await std::move(focusing);
  }
  // Losses are forgiven only after a call was really shown, so a window that keeps dying before
  // its first show still counts towards giving up.
  if (shown_) session_->noteCallOver();
  shown_ = false;
  try {
    auto hiding = session_->send(CallWindowHide{}, kStepLimit);
    co_await std::move(hiding);
  } catch (...) {
    multiWindowHostWarning(QStringLiteral("the call window did not answer hide"), std::current_exception());
  }
}

void MultiWindowCallHost::windowLost() {
  placedSize_.reset();
  shown_ = false;
  // Asks for a replacement without taking focus; if the session has given up, present() gets no
  // window and falls back.
  if (surface_ != CallWindowSurface::none && !session_->inApp()) run([this] { return present(false); });
}

void MultiWindowCallHost::dispose() {
  if (disposed_) return;
  disposed_ = true;
  subscriptions_.clear();
  actions_.close();
}

}  // namespace talvio
