/*
 * Turns the outcome of a PIN check and the lock status into what the PIN screens show, with a
 * running wait taking the place of the wrong-PIN message.
 */
#include "features/app_lock/presentation/pin_texts.h"

#include "l10n/app_localizations.h"

#include <algorithm>

namespace talvio {

namespace {
// From this many tries left on, the message counts them down.
constexpr int countDownFrom = 5;
}  // namespace

QString pinWaitText(const AppLocalizations& texts, std::chrono::microseconds remaining) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(remaining).count();
  // Integer division rounds down, so adding 999 first rounds up: 1000 ms gives 1, 1001 ms gives 2.
  // A rest below one millisecond gives 0 here, which the next line lifts to 1.
  const auto seconds = (ms + 999) / 1000;
  return texts.pinWait(int(std::max<long long>(1, seconds)));
}

QString pinTriesLeftText(const AppLocalizations& texts, int triesLeft) {
  return texts.pinTriesLeft(std::max(1, triesLeft));
}

QString pinWrongText(const AppLocalizations& texts, int triesLeft) {
  return triesLeft <= countDownFrom ? pinTriesLeftText(texts, triesLeft) : texts.pinWrongTryAgain();
}

std::optional<QString> pinCheckMessage(const AppLocalizations& texts, const PinCheck& result) {
  if (std::holds_alternative<PinStoreFailed>(result)) return texts.pinCheckFailed();
  if (const auto* rejected = std::get_if<PinRejected>(&result); rejected && !rejected->waitUntil) {
    return pinWrongText(texts, rejected->triesLeft);
  }
  return std::nullopt;
}

std::optional<std::chrono::microseconds> waitLeftOf(const AppLockStatus& status) {
  const AppLockOn* on = status.on();
  if (!on || !on->wait) return std::nullopt;
  const auto left = on->wait->remaining();
  // A wait that has run out but still stands in the status counts as none, which is how the
  // countdown notices its end.
  if (left.count() < 1) return std::nullopt;
  return left;
}

}  // namespace talvio
