#pragma once

#include <chrono>

namespace talvio {

// Jittered exponential delay: min(base * 2^attempt, cap) spread by the jitter
// fraction around itself, never above the cap.
struct RealtimeBackoff {
  std::chrono::microseconds base;
  std::chrono::microseconds cap;
  double jitter = 0.5;

  // `attempt` counts from 0; `random` is uniform in [0, 1).
  std::chrono::microseconds delayFor(int attempt, double random) const;

  // Reconnects of the realtime connection: 1 s to 30 s.
  static RealtimeBackoff connection();
  // Session checks of the connection manager: 2 s to 60 s.
  static RealtimeBackoff sessionCheck();
};

}  // namespace talvio
