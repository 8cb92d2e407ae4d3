#pragma once

#include "core/domain/app_failure.h"
#include "features/devices/domain/device.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvio {

class AppLocalizations;

// The texts of the devices screen.

// "Mac", "Mac and iPhone", "Mac, iPhone and Windows PC"; empty for none.
QString joinNames(const QStringList& names, const AppLocalizations& texts);

// "Active now" under a minute (or in the future), "Active 5 minutes ago" the
// same day, "Last active yesterday, 21:05", else "Last active 3 Mar, 09:15"
// (the year follows the month in another year). Local time, 24-hour clock.
QString deviceLastActive(const QDateTime& lastActive, const QDateTime& now, const AppLocalizations& texts);

// The os label, " · " and the activity ("Active now" for this device); the
// activity alone when the os is not known.
QString deviceDetail(const Device& device, const QDateTime& now, const AppLocalizations& texts);

// The confirmation's body for signing out `names` (and rejecting `requests`).
QString signOutAllBody(const QStringList& names, const QStringList& requests, bool desktop,
                       const AppLocalizations& texts);

// What a device action's failure tells the user; none for a revoked session
// (the gate takes over) and for conflict or not found of a sign-out.
enum class DeviceAction { signOut, approval };
std::optional<QString> deviceActionMessage(const AppFailure& failure, DeviceAction action,
                                           const AppLocalizations& texts);

}  // namespace talvio
