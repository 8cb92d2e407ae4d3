#pragma once

#include "features/app_lock/domain/app_lock_status.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvio {

class TimerHandle;

// The one-second countdown of a running PIN wait, shared by the PIN screens.
// The screen calls sync() when it starts and on every status change; while a
// wait runs the screen is redrawn each second, and once more when the wait has
// just ended, together with its wait-ended hook. Destroying it stops the ticks.
class PinWaitCountdown {
 public:
  PinWaitCountdown(std::function<AppLockStatus()> status, std::function<void()> redraw,
                   std::function<void()> waitEnded);
  ~PinWaitCountdown();
  PinWaitCountdown(const PinWaitCountdown&) = delete;
  PinWaitCountdown& operator=(const PinWaitCountdown&) = delete;

  void sync();
  std::optional<std::chrono::microseconds> waitLeft() const;

 private:
  void tick();

  std::function<AppLockStatus()> status_;
  std::function<void()> redraw_;
  std::function<void()> waitEnded_;
  std::unique_ptr<TimerHandle> ticker_;
};

}  // namespace talvio
