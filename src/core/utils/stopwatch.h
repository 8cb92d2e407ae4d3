#pragma once

#include "core/utils/clock.h"

#include <chrono>

namespace talvio {

// Measures elapsed time on a clock's monotonic time, so changes of the wall
// clock do not disturb it. The clock must outlive the stopwatch.
class Stopwatch {
 public:
  // A stopped stopwatch at zero.
  explicit Stopwatch(const Clock& clock);

  void start();
  void stop();
  // Back to zero; a running stopwatch keeps running.
  void reset();

  bool isRunning() const noexcept { return running_; }
  std::chrono::nanoseconds elapsed() const;
  std::chrono::milliseconds elapsedMilliseconds() const;

 private:
  const Clock* clock_;
  std::chrono::nanoseconds accumulated_{0};
  std::chrono::nanoseconds startedAt_{0};
  bool running_ = false;
};

// A running stopwatch on Clock::current(): the system's monotonic clock, or the
// replacement that a test installed.
Stopwatch startMonotonicStopwatch();

}  // namespace talvio
