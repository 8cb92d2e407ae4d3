#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

namespace talvio {

// A started timer; destroying it cancels the timer.
class TimerHandle {
 public:
  virtual ~TimerHandle() = default;
  virtual bool isActive() const = 0;
};

// The application's clock: wall time, monotonic time and timers. Services take a
// Clock so that tests can drive time with a fake one (tests/support/fake_clock.h).
class Clock {
 public:
  virtual ~Clock() = default;

  // The current moment in UTC.
  virtual QDateTime now() const = 0;
  // Time on a monotonic clock, unaffected by changes of the wall clock.
  virtual std::chrono::nanoseconds monotonicNow() const = 0;
  // Calls `fire` after `delay` (and then every `delay` when `repeating`) on the
  // calling thread's event loop, until the returned handle is destroyed.
  virtual std::unique_ptr<TimerHandle> startTimer(std::chrono::milliseconds delay, std::function<void()> fire,
                                                  bool repeating = false) = 0;

  // The clock of the run: the system clock unless a test replaced it.
  static Clock& current();
  // True while a replacement is installed.
  static bool isReplaced();

 private:
  friend class ScopedClockOverride;
  static Clock* replacement_;
};

// Installs a replacement clock for its lifetime.
class ScopedClockOverride {
 public:
  explicit ScopedClockOverride(Clock& clock);
  ~ScopedClockOverride();
  ScopedClockOverride(const ScopedClockOverride&) = delete;
  ScopedClockOverride& operator=(const ScopedClockOverride&) = delete;

 private:
  Clock* previous_;
};

// The real clock: QDateTime, std::chrono::steady_clock and QTimer.
class SystemClock final : public Clock {
 public:
  QDateTime now() const override;
  std::chrono::nanoseconds monotonicNow() const override;
  std::unique_ptr<TimerHandle> startTimer(std::chrono::milliseconds delay, std::function<void()> fire,
                                          bool repeating = false) override;
};

}  // namespace talvio
