/*
 * Runs the call timers and tells the time through the application's clock. Clock::current() is
 * asked anew on each request, and the handle it returns is wrapped in a CallTimer that alone owns
 * it.
 */
#include "features/calls/domain/call_timings.h"

#include "core/utils/clock.h"

namespace talvio {

namespace {

// One platform timer; cancel stops it for good.
class SystemCallTimer final : public CallTimer {
 public:
  explicit SystemCallTimer(std::unique_ptr<TimerHandle> handle) : handle_(std::move(handle)) {}
  // Letting go of the handle is what stops the timer, and destroying this object does the same, so
  // a caller must keep it while the callback is wanted. A second cancel finds the pointer empty.
  void cancel() override { handle_.reset(); }

 private:
  std::unique_ptr<TimerHandle> handle_;
};

}  // namespace

std::unique_ptr<CallTimer> SystemCallClock::after(std::chrono::milliseconds delay, std::function<void()> fire) {
  return std::make_unique<SystemCallTimer>(Clock::current().startTimer(delay, std::move(fire)));
}

std::unique_ptr<CallTimer> SystemCallClock::every(std::function<void()> fire) {
  return std::make_unique<SystemCallTimer>(Clock::current().startTimer(std::chrono::seconds(1), std::move(fire), true));
}

QDateTime SystemCallClock::now() const { return Clock::current().now().toUTC(); }

}  // namespace talvio
