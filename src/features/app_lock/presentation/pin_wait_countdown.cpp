/*
 * Ticks once a second while the lock status holds a running wait, asking the status again on each
 * tick instead of counting down a number of its own.
 */
#include "features/app_lock/presentation/pin_wait_countdown.h"

#include "core/utils/clock.h"
#include "features/app_lock/presentation/pin_texts.h"

namespace talvio {

PinWaitCountdown::PinWaitCountdown(std::function<AppLockStatus()> status, std::function<void()> redraw,
                                   std::function<void()> waitEnded)
    : status_(std::move(status)), redraw_(std::move(redraw)), waitEnded_(std::move(waitEnded)) {}

PinWaitCountdown::~PinWaitCountdown() = default;

std::optional<std::chrono::microseconds> PinWaitCountdown::waitLeft() const { return waitLeftOf(status_()); }

void PinWaitCountdown::sync() {
  // A running ticker is kept, so repeated calls neither start a second one nor shift its beat.
  if (ticker_ || !waitLeft()) return;
  ticker_ = Clock::current().startTimer(
      std::chrono::seconds(1), [this] { tick(); }, true);
}

void PinWaitCountdown::tick() {
  const bool ended = !waitLeft();
  // Cleared before the callbacks, so that a sync() made from them can start a ticker for a new
  // wait.
  if (ended) ticker_.reset();
  redraw_();
  if (ended && waitEnded_) waitEnded_();
}

}  // namespace talvio
