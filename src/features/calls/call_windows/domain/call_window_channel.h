#pragma once

#include "core/utils/reactive/stream.h"
#include "features/calls/domain/call_timings.h"
#include "features/calls/call_windows/domain/call_window_protocol.h"

#include <QCoroTask>
#include <QSize>
#include <QString>
#include <QVariant>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace talvio {

// Answers one message from the other side: reads it (readCallWindowRequest or
// readCallWindowNotice) and gives the reply, a refusal included.
using CallWindowMessageHandler = std::function<QCoro::Task<CallWindowReply>(QString method, QVariantMap arguments)>;

// One side of the channel between the main window and the call window: a
// request made on one side reaches the handler the other side registered.
class CallWindowChannel {
 public:
  virtual ~CallWindowChannel() = default;
  // Throws CallWindowGoneException when the other side is not there,
  // CallWindowChannelError when it refused.
  virtual QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) = 0;
  virtual void setHandler(CallWindowMessageHandler handler) = 0;
  virtual void close() = 0;
};

// One separate call window as the main window drives it.
class CallWindow {
 public:
  virtual ~CallWindow() = default;
  // The id under which the desktop knows the window in this process.
  virtual qint64 id() const = 0;
  // False once the window is being destroyed.
  virtual bool isFocused() const = 0;
  // Completes when the window has disappeared, whatever the cause.
  virtual QCoro::Task<> gone() = 0;
  virtual QCoro::Task<> showCall(QSize size, bool centre, bool focus) = 0;
  virtual QCoro::Task<> showCard(QSize size) = 0;
  virtual QCoro::Task<> resizeCall(QSize size) = 0;
  virtual void focus() = 0;
  virtual void hide() = 0;
  // Closes the window and waits for it to go.
  virtual QCoro::Task<> destroy() = 0;
};

// The call window's own native window, found by the id the main window sends.
class CallWindowSelf {
 public:
  virtual ~CallWindowSelf() = default;
  // Takes the window with `id`; a close request on it is cancelled and calls
  // `onCloseRequest`. An unknown id leaves the window without a handle.
  virtual void bind(qint64 id, std::function<void()> onCloseRequest) = 0;
  virtual void release() = 0;
  virtual void startDragging() = 0;
  virtual void toggleMaximise() = 0;
  virtual void minimise() = 0;
};

// Makes call windows; create() throws when no window could be made.
class CallWindowFactory {
 public:
  virtual ~CallWindowFactory() = default;
  virtual QCoro::Task<std::shared_ptr<CallWindow>> create() = 0;
};

// A one-time event that any number of waiters await, before or after it.
class CallWindowCompletion {
 public:
  CallWindowCompletion() : state_(std::make_shared<State>()) {}
  bool isCompleted() const { return state_->done; }
  void complete() {
    if (state_->done) return;
    state_->done = true;
    const auto waiting = std::exchange(state_->waiting, {});
    for (const auto handle : waiting) handle.resume();
  }
  QCoro::Task<> wait() const {
    const auto state = state_;
    co_await Done{state.get()};
  }

 private:
  struct State {
    bool done = false;
    std::vector<std::coroutine_handle<>> waiting;
  };
  struct Done {
    State* state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> handle) { state->waiting.push_back(handle); }
    void await_resume() const noexcept {}
  };
  std::shared_ptr<State> state_;
};

// `task` if it completes within `limit` on `clock`, else a CallWindowTimeout
// labelled `label`; the timer stops as soon as the task completes, and
// whichever comes second is ignored.
QCoro::Task<QVariant> callWindowWithin(CallClock& clock, QCoro::Task<QVariant> task, std::chrono::milliseconds limit,
                                       QString label);
QCoro::Task<> callWindowWithin(CallClock& clock, QCoro::Task<> task, std::chrono::milliseconds limit, QString label);

}  // namespace talvio
