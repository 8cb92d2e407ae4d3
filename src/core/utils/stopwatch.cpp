/*
 * Keeps the time of finished runs in accumulated_ and adds the span since startedAt_ while
 * running, so start and stop can alternate without losing time.
 */
#include "core/utils/stopwatch.h"

namespace talvio {

Stopwatch::Stopwatch(const Clock& clock) : clock_(&clock) {}

void Stopwatch::start() {
  if (running_) return;
  startedAt_ = clock_->monotonicNow();
  running_ = true;
}

void Stopwatch::stop() {
  if (!running_) return;
  accumulated_ += clock_->monotonicNow() - startedAt_;
  running_ = false;
}

void Stopwatch::reset() {
  accumulated_ = std::chrono::nanoseconds::zero();
  // The current run begins again from now; otherwise its time before the reset would still be
  // counted.
  if (running_) startedAt_ = clock_->monotonicNow();
}

std::chrono::nanoseconds Stopwatch::elapsed() const {
  if (!running_) return accumulated_;
  return accumulated_ + (clock_->monotonicNow() - startedAt_);
}

std::chrono::milliseconds Stopwatch::elapsedMilliseconds() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed());
}

Stopwatch startMonotonicStopwatch() {
  Stopwatch stopwatch(Clock::current());
  stopwatch.start();
  return stopwatch;
}

}  // namespace talvio
