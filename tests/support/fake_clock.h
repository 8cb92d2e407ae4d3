#pragma once

#include "core/utils/clock.h"

#include <QDateTime>

#include <chrono>
#include <cstddef>
#include <memory>

namespace talvio {

// A clock that moves only when told. Timers run on the monotonic time and fire
// inside advance(), in due-time order (creation order for equal times), each
// with now() and monotonicNow() set to its due time. Timers started or
// cancelled by a firing timer are honoured within the same advance().
class FakeClock final : public Clock {
 public:
  // Defaults: 2024-01-01T00:00:00Z and a monotonic reading of one hour.
  FakeClock();
  explicit FakeClock(QDateTime nowUtc, std::chrono::nanoseconds monotonic = std::chrono::hours(1));
  ~FakeClock() override;
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  QDateTime now() const override;
  std::chrono::nanoseconds monotonicNow() const override;
  std::unique_ptr<TimerHandle> startTimer(std::chrono::milliseconds delay, std::function<void()> fire,
                                          bool repeating = false) override;

  // Moves the wall clock only (as a user changing the system time would);
  // monotonic time and timers are unaffected.
  void setNow(const QDateTime& nowUtc);
  // Moves both clocks forward by `by`, firing every timer due on the way.
  // Must not be called from inside a timer callback.
  void advance(std::chrono::nanoseconds by);
  // Fires the timers already due (a zero delay), without moving time.
  void flush() { advance(std::chrono::nanoseconds::zero()); }

  std::size_t pendingTimers() const;
  // Time until the next timer is due; negative when none is pending.
  std::chrono::nanoseconds nextTimerIn() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// Installs a FakeClock as Clock::current() for its lifetime.
class FakeTime {
 public:
  FakeTime() : override_(clock_) {}
  explicit FakeTime(QDateTime nowUtc) : clock_(std::move(nowUtc)), override_(clock_) {}

  FakeClock& clock() noexcept { return clock_; }
  FakeClock* operator->() noexcept { return &clock_; }
  void advance(std::chrono::nanoseconds by) { clock_.advance(by); }

 private:
  FakeClock clock_;
  ScopedClockOverride override_;
};

}  // namespace talvio
