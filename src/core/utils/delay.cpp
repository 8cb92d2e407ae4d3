/*
 * Lets a coroutine wait on a clock's one-shot timer: awaiting starts the timer and suspends, and
 * the timer's callback resumes the coroutine.
 */
#include "core/utils/delay.h"

#include <algorithm>
#include <coroutine>
#include <memory>

namespace talvio {

namespace {

class DelayAwaiter {
 public:
  DelayAwaiter(Clock& clock, std::chrono::milliseconds delay) : clock_(clock), delay_(delay) {}

  bool await_ready() const noexcept { return false; }

  void await_suspend(std::coroutine_handle<> handle) {
    // Resumes from the timer callback; the handle dies with this awaiter afterwards.
    timer_ = clock_.startTimer(delay_, [handle] { handle.resume(); });
  }

  void await_resume() const noexcept {}

 private:
  Clock& clock_;
  std::chrono::milliseconds delay_;
  std::unique_ptr<TimerHandle> timer_;
};

}  // namespace

QCoro::Task<> delayFor(std::chrono::milliseconds delay, Clock& clock) {
  // A negative delay becomes zero, which still suspends and goes through the timer, because
  // await_ready always answers false.
  co_await DelayAwaiter(clock, std::max(delay, std::chrono::milliseconds::zero()));
}

}  // namespace talvio
