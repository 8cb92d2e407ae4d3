#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace talvio {

class AppLocalizations;

// Labels for moments on screen. Every function takes the current moment from its
// caller and never reads the clock; days and clock times are those of the local
// time zone.

// `moment` in local time, formatted with a Unicode date pattern ("d MMM y",
// "h:mm a", "EEEE"...) with the names of `localeName`. Supports the fields d, M,
// y, E, H, h, m, s and a, and quoted literal text; any other letter throws
// std::invalid_argument.
QString formatDatePattern(const QDateTime& moment, QStringView pattern, const QString& localeName);

// "Today, 14:05", "Yesterday, 09:30" or "5 Mar, 14:05" ("5 Mar 2024, 14:05" in
// another year); always on the 24-hour clock.
QString formatDayAndTime(const QDateTime& moment, const AppLocalizations& texts, const QDateTime& now);

// "just now", "5 minutes ago", "3 hours ago" or "2 days ago", in whole units
// rounded down. A future moment is "just now".
QString formatTimeAgo(const QDateTime& moment, const AppLocalizations& texts, const QDateTime& now);

// A day heading of the message thread: "Today" (also for a future day),
// "Yesterday", a weekday name up to six days back, else "5 Mar" or "5 Mar 2024".
QString formatThreadDay(const QDateTime& moment, const AppLocalizations& texts, const QDateTime& now);

// True when both moments fall on the same local calendar date.
bool isSameLocalDay(const QDateTime& a, const QDateTime& b);

// "last seen ..." for a person who is offline; none gives "last seen recently".
// The clock time follows the platform's 24-hour setting.
QString formatLastSeen(const std::optional<QDateTime>& lastSeen, const AppLocalizations& texts, const QDateTime& now,
                       bool alwaysUse24HourFormat);

// The local clock time: "HH:mm" with the 24-hour setting, "h:mm a" without.
QString formatClockTime(const QDateTime& moment, const QString& localeName, bool alwaysUse24HourFormat);

}  // namespace talvio
