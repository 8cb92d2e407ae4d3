#pragma once

#include "features/calls/data/livekit/livekit_client.h"

#include <QCoroTask>
#include <QString>

#include <coroutine>
#include <functional>
#include <memory>

namespace talvio {

// Awaits one callback-style operation of the LiveKit client: `start` is given
// the completion; the await gives its error text (empty: success). An answer
// given at once does not suspend.
class LiveKitDone {
 public:
  explicit LiveKitDone(std::function<void(livekit::Done)> start) : start_(std::move(start)) {}

  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<> handle) {
    state_ = std::make_shared<State>();
    start_([state = state_, handle](const QString& error) {
      if (state->done) return;
      state->done = true;
      state->error = error;
      if (state->suspended) handle.resume();
    });
    if (state_->done) return false;
    state_->suspended = true;
    return true;
  }
  QString await_resume() const { return state_->error; }

 private:
  struct State {
    bool done = false;
    bool suspended = false;
    QString error;
  };
  std::function<void(livekit::Done)> start_;
  std::shared_ptr<State> state_;
};

}  // namespace talvio
