#pragma once

// Durations in stored JSON are whole milliseconds under keys ending in "Ms".

#include <QtGlobal>

#include <chrono>

namespace talvio::DurationMillisecondsConverter {

// Truncated toward zero: 1,999 µs gives 1.
inline qint64 toJson(std::chrono::microseconds duration) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

inline std::chrono::microseconds fromJson(qint64 milliseconds) { return std::chrono::milliseconds(milliseconds); }

}  // namespace talvio::DurationMillisecondsConverter
