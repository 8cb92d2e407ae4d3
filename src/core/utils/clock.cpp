/*
 * Keeps one process-wide pointer to a replacement clock and hands out a real clock, built on Qt
 * and steady_clock, while that pointer is null. An override saves the pointer it finds and
 * restores it on destruction, so nested overrides must end in reverse order.
 */
#include "core/utils/clock.h"

#include <QTimer>

namespace talvio {

Clock* Clock::replacement_ = nullptr;

Clock& Clock::current() {
  static SystemClock system;
  return replacement_ ? *replacement_ : system;
}

bool Clock::isReplaced() { return replacement_ != nullptr; }

ScopedClockOverride::ScopedClockOverride(Clock& clock) : previous_(Clock::replacement_) {
  Clock::replacement_ = &clock;
}

ScopedClockOverride::~ScopedClockOverride() { Clock::replacement_ = previous_; }

namespace {

class QtTimerHandle final : public TimerHandle {
 public:
  QtTimerHandle(std::chrono::milliseconds delay, std::function<void()> fire, bool repeating) {
    timer_.setSingleShot(!repeating);
    timer_.setTimerType(Qt::PreciseTimer);
    // The connection has no context object, so it lasts as long as timer_: destroying the handle
    // destroys the timer and with it the stored callback.
    QObject::connect(&timer_, &QTimer::timeout, [fire = std::move(fire)] { fire(); });
    timer_.start(delay);
  }
  bool isActive() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
};

}  // namespace

QDateTime SystemClock::now() const { return QDateTime::currentDateTimeUtc(); }

std::chrono::nanoseconds SystemClock::monotonicNow() const {
  return std::chrono::steady_clock::now().time_since_epoch();
}

std::unique_ptr<TimerHandle> SystemClock::startTimer(std::chrono::milliseconds delay, std::function<void()> fire,
                                                     bool repeating) {
  return std::make_unique<QtTimerHandle>(delay, std::move(fire), repeating);
}

}  // namespace talvio
