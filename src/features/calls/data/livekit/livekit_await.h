#pragma once

#include "features/calls/data/livekit/livekit_client.h"

#include <QCoroTask>
#include <QString>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

namespace talvio {

// Awaits one callback-style operation of the LiveKit client: `start` is given
// the completion; the await gives its error text (empty: success). An answer
// given at once does not suspend. With a limit, the await ends when it passes,
// giving kLiveKitNoAnswer, and a later answer is dropped.
inline const QString kLiveKitNoAnswer = QStringLiteral("the media client did not answer in time");

class LiveKitDone {
 public:
  explicit LiveKitDone(std::function<void(livekit::Done)> start,
                       std::optional<std::chrono::milliseconds> limit = std::nullopt)
      : start_(std::move(start)), limit_(limit) {}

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
    if (limit_) {
      QTimer::singleShot(*limit_, [state = state_, handle] {
        if (state->done) return;
        state->done = true;
        state->error = kLiveKitNoAnswer;
        handle.resume();
      });
    }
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
  std::optional<std::chrono::milliseconds> limit_;
  std::shared_ptr<State> state_;
};

}  // namespace talvio
