/*
 * Counts down a wait after wrong PINs. The length is clamped once when the wait is made, and the
 * remaining time is worked out from the stopwatch on each call, so no timer changes the object.
 */
#include "features/app_lock/domain/pin_wait.h"

#include "features/app_lock/domain/app_lock_rules.h"
#include "features/policy/domain/duration_seconds_converter.h"

#include <algorithm>

namespace talvio {

namespace {
std::chrono::microseconds clamped(std::chrono::microseconds value) {
  return std::clamp(value, std::chrono::microseconds::zero(),
                    std::chrono::duration_cast<std::chrono::microseconds>(AppLockRules::waitLength));
}
}  // namespace

PinWait::PinWait(std::chrono::microseconds total) : total_(clamped(total)), stopwatch_(startMonotonicStopwatch()) {}

std::shared_ptr<const PinWait> PinWait::start(std::chrono::microseconds total) {
  return std::make_shared<const PinWait>(total);
}

std::shared_ptr<const PinWait> PinWait::resume(const std::optional<QDateTime>& waitUntil, const QDateTime& nowUtc) {
  if (!waitUntil) return nullptr;
  // With 12 s to go this gives 12000 ms. A past time gives a negative length, clamped to zero, and
  // so null; a far future one is cut to waitLength.
  const auto total = std::chrono::milliseconds(nowUtc.msecsTo(*waitUntil));
  auto wait = start(total);
  return wait->isRunning() ? wait : nullptr;
}

std::chrono::microseconds PinWait::remaining() const {
  // Once more time has passed than the total, the difference is negative and becomes zero.
  return clamped(total_ - std::chrono::duration_cast<std::chrono::microseconds>(stopwatch_.elapsed()));
}

QString PinWait::toString() const { return QStringLiteral("PinWait(remaining: %1)").arg(durationText(remaining())); }

}  // namespace talvio
