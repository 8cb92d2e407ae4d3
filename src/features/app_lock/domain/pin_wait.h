#pragma once

#include "core/utils/stopwatch.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <memory>

namespace talvio {

// A running wait after wrong PINs, kept in memory only. Measured on the
// monotonic clock, so a wall clock set back cannot stretch it; never longer
// than 30 s. Waits have no value equality: share them by pointer.
class PinWait {
 public:
  static std::shared_ptr<const PinWait> start(std::chrono::microseconds total);
  // The rest of a stored wait, or null when none is stored or it is over.
  static std::shared_ptr<const PinWait> resume(const std::optional<QDateTime>& waitUntil, const QDateTime& nowUtc);

  std::chrono::microseconds total() const { return total_; }
  std::chrono::microseconds remaining() const;
  bool isRunning() const { return remaining().count() > 0; }
  QString toString() const;

  explicit PinWait(std::chrono::microseconds total);

 private:
  std::chrono::microseconds total_;
  Stopwatch stopwatch_;
};

}  // namespace talvio
