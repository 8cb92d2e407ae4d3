#pragma once

#include "features/app_lock/domain/app_lock_status.h"
#include "features/app_lock/domain/pin_check.h"

#include <QString>

#include <chrono>
#include <optional>

namespace talvio {

class AppLocalizations;

// The messages of the PIN screens.

// "Too many wrong PINs. Try again in 30 seconds.": whole seconds rounded up, at least 1.
QString pinWaitText(const AppLocalizations& texts, std::chrono::microseconds remaining);
// How many more wrong PINs sign out, at least 1.
QString pinTriesLeftText(const AppLocalizations& texts, int triesLeft);
// The tries left once they get few (5 or fewer), else a plain "try again".
QString pinWrongText(const AppLocalizations& texts, int triesLeft);
// The message after a PIN check: the store failure, or the wrong PIN when no
// wait began (a wait shows as the countdown instead); none otherwise.
std::optional<QString> pinCheckMessage(const AppLocalizations& texts, const PinCheck& result);
// What is left of the status's running wait; none without one.
std::optional<std::chrono::microseconds> waitLeftOf(const AppLockStatus& status);

}  // namespace talvio
