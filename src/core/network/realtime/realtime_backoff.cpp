/*
 * Computes a retry delay from the attempt number and a random number given by the caller, so equal
 * inputs give equal delays.
 */
#include "core/network/realtime/realtime_backoff.h"

#include <algorithm>
#include <cmath>

namespace talvio {

std::chrono::microseconds RealtimeBackoff::delayFor(int attempt, double random) const {
  double d = double(base.count());
  const double capUs = double(cap.count());
  // Stopping at the cap keeps large attempts from looping on or overflowing.
  for (int i = 0; i < attempt && d < capUs; ++i) d *= 2;
  d = std::min(d, capUs);
  const double spread = d * jitter;
  // With connection(), attempt 2 and random 0.25: 4 s - 2 s + 1 s = 3 s.
  const double delay = std::clamp(d - spread + spread * 2 * random, 0.0, capUs);
  return std::chrono::microseconds(std::llround(delay));
}

RealtimeBackoff RealtimeBackoff::connection() { return {std::chrono::seconds(1), std::chrono::seconds(30), 0.5}; }

RealtimeBackoff RealtimeBackoff::sessionCheck() { return {std::chrono::seconds(2), std::chrono::seconds(60), 0.5}; }

}  // namespace talvio
