/*
 * Copies, compares by hash and prints the app lock status. The with... methods leave the object
 * they are called on untouched and return a changed copy, so a status already handed out does not
 * change under its reader. AppLockStatus wraps one of four states and hands the work to the one it
 * holds; of these, AppLockOn is the one with data.
 */
#include "features/app_lock/domain/app_lock_status.h"

#include "core/domain/result.h"
#include "features/policy/domain/duration_seconds_converter.h"

namespace talvio {

AppLockOn AppLockOn::withLocked(bool value) const {
  AppLockOn copy = *this;
  copy.locked = value;
  return copy;
}
AppLockOn AppLockOn::withBiometricsEnabled(bool value) const {
  AppLockOn copy = *this;
  copy.biometricsEnabled = value;
  return copy;
}
AppLockOn AppLockOn::withAutoLock(std::optional<std::chrono::microseconds> value) const {
  AppLockOn copy = *this;
  copy.autoLock = value;
  return copy;
}
AppLockOn AppLockOn::withFailedAttempts(int value) const {
  AppLockOn copy = *this;
  copy.failedAttempts = value;
  return copy;
}
AppLockOn AppLockOn::withWait(std::shared_ptr<const PinWait> value) const {
  AppLockOn copy = *this;
  // The copies share one wait object, so they count down together and compare equal.
  copy.wait = std::move(value);
  return copy;
}

std::size_t AppLockOn::hash() const {
  std::size_t seed = std::hash<bool>{}(locked);
  seed = detail::hashCombine(seed, std::hash<bool>{}(biometricsEnabled));
  // An absent delay mixes in a fixed value, because absent and zero are different choices. Two
  // delays may still share a hash; equality decides.
  seed = detail::hashCombine(seed, autoLock ? std::hash<qint64>{}(autoLock->count()) : 0x5a5a);
  seed = detail::hashCombine(seed, std::hash<int>{}(failedAttempts));
  // Hashes the pointer, as operator== compares it. Hashing the remaining time would change the
  // result while the status stays equal.
  return detail::hashCombine(seed, std::hash<const void*>{}(wait.get()));
}

QString AppLockStatus::toString() const {
  return std::visit(
      [](const auto& v) -> QString {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, AppLockLoading>) {
          return QStringLiteral("AppLockStatus.loading()");
        } else if constexpr (std::is_same_v<V, AppLockUnsupported>) {
          return QStringLiteral("AppLockStatus.unsupported()");
        } else if constexpr (std::is_same_v<V, AppLockOff>) {
          return QStringLiteral("AppLockStatus.off()");
        } else {
          // The first arg call fills %1 to %3 in one pass; the next two fill the lowest marker
          // left, %4 and then %5, so their order matters.
          return QStringLiteral(
                     "AppLockStatus.on(locked: %1, biometricsEnabled: %2, autoLock: %3, failedAttempts: %4, wait: %5)")
              .arg(toText(v.locked), toText(v.biometricsEnabled),
                   v.autoLock ? durationText(*v.autoLock) : QStringLiteral("null"))
              .arg(v.failedAttempts)
              .arg(v.wait ? v.wait->toString() : QStringLiteral("null"));
        }
      },
      variant_);
}

std::size_t AppLockStatus::hash() const {
  const std::size_t kind = variant_.index();
  // Off hashes to its index, 2; on mixes its index, 3, with the hash of its fields.
  if (const AppLockOn* o = on()) return detail::hashCombine(kind, o->hash());
  return kind;
}

}  // namespace talvio
