/*
 * Checks the date and time labels: elapsed time, thread days, day with time, last seen, clock
 * times and date patterns. Tests fix the process's time zone with a scoped helper, build moments
 * on that zone's clock, and pass "now" explicitly, so results depend neither on the machine's zone
 * nor on the current time. Most run tables of moments and expected English labels. The cases sit
 * on the edges where elapsed time, calendar days and years disagree.
 */
#include "core/utils/date_labels.h"

#include "l10n/app_localizations.h"

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <stdexcept>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace Qt::StringLiterals;

// Makes `zoneId` the process's local time zone for the scope, and builds moments
// on that zone's wall clock.
class ScopedLocalTimeZone {
 public:
  // The old value is saved in the initialisers, before the body overwrites it.
  explicit ScopedLocalTimeZone(const char* zoneId)
      : zone_(zoneId), hadTz_(qEnvironmentVariableIsSet("TZ")), previousTz_(qgetenv("TZ")) {
    qputenv("TZ", zoneId);
    // The C library keeps the zone it has read, so it has to be told that TZ changed.
    tzset();
  }
  ~ScopedLocalTimeZone() {
    // An unset TZ and an empty one are different settings, so a variable that was not there before
    // is removed, not set to an empty value.
    if (hadTz_) {
      qputenv("TZ", previousTz_);
    } else {
      qunsetenv("TZ");
    }
    tzset();
  }
  // A copy would restore TZ a second time, possibly in the middle of another scope.
  ScopedLocalTimeZone(const ScopedLocalTimeZone&) = delete;
  ScopedLocalTimeZone& operator=(const ScopedLocalTimeZone&) = delete;

  QDateTime at(int year, int month, int day, int hour, int minute, int second = 0) const {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), zone_);
  }

 private:
  QTimeZone zone_;
  bool hadTz_;
  QByteArray previousTz_;
};

// A moment that does not depend on the local zone, for tests that look at the same instant from
// several zones.
QDateTime utc(int year, int month, int day, int hour, int minute) {
  return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

const AppLocalizations& texts() { return AppLocalizations::english(); }

TEST(DateLabels, TimeAgoCountsWholeUnitsRoundedDown) {
  // Has to be a named object: a temporary would put the old zone back at the end of this
  // statement.
  const ScopedLocalTimeZone zone("Europe/Berlin");
  const QDateTime now = zone.at(2025, 3, 10, 12, 0);
  const struct {
    // Negative values lie in the future and read "just now", however far ahead they are.
    qint64 secondsAgo;
    QString label;
  } cases[] = {
      {0, u"just now"_s},
      {59, u"just now"_s},
      {60, u"1 minute ago"_s},
      {119, u"1 minute ago"_s},
      {59 * 60 + 59, u"59 minutes ago"_s},
      {60 * 60, u"1 hour ago"_s},
      {61 * 60, u"1 hour ago"_s},
      {23 * 3600 + 59 * 60, u"23 hours ago"_s},
      {24 * 3600, u"1 day ago"_s},
      {47 * 3600, u"1 day ago"_s},
      {48 * 3600, u"2 days ago"_s},
      {400 * 86400, u"400 days ago"_s},
      {-5 * 60, u"just now"_s},
      {-3 * 86400, u"just now"_s},
  };
  for (const auto& c : cases) {
    // Units are cut, not rounded: 119 s is 1 minute and 47 h is 1 day. Days are the largest unit,
    // so 400 of them do not become a year.
    EXPECT_EQ(formatTimeAgo(now.addSecs(-c.secondsAgo), texts(), now), c.label) << c.secondsAgo << " s";
  }
}

TEST(DateLabels, TimeAgoIgnoresDaylightSavingBecauseItCountsElapsedTime) {
  const ScopedLocalTimeZone zone("Europe/Berlin");
  // 2025-03-30 lost an hour at 02:00: 01:30 to 03:30 local is one real hour.
  EXPECT_EQ(formatTimeAgo(zone.at(2025, 3, 30, 1, 30), texts(), zone.at(2025, 3, 30, 3, 30)), u"1 hour ago"_s);
}

TEST(DateLabels, ThreadDayCountsLocalCalendarDays) {
  const ScopedLocalTimeZone zone("Europe/Berlin");
  // Five minutes into the day, so that even a moment shortly before belongs to another date.
  const QDateTime now = zone.at(2025, 3, 10, 0, 5);  // a Monday
  // Future days count as today, and two to six days back give the weekday. At seven days the
  // weekday would be Monday again, the same as today, so the date takes over. The year is added
  // only when it differs from the current one.
  const struct {
    QDateTime moment;
    QString label;
  } cases[] = {
      {zone.at(2025, 3, 10, 0, 1), u"Today"_s},      {zone.at(2025, 3, 11, 9, 0), u"Today"_s},  // a future day
      {zone.at(2025, 4, 20, 9, 0), u"Today"_s},                                                 // far in the future
      {zone.at(2025, 3, 9, 23, 50), u"Yesterday"_s},                                            // fifteen minutes ago
      {zone.at(2025, 3, 9, 0, 0), u"Yesterday"_s},   {zone.at(2025, 3, 8, 23, 59), u"Saturday"_s},
      {zone.at(2025, 3, 4, 9, 0), u"Tuesday"_s},  // six days back
      {zone.at(2025, 3, 3, 23, 59), u"3 Mar"_s},  // seven days back
      {zone.at(2025, 1, 1, 0, 0), u"1 Jan"_s},       {zone.at(2024, 12, 31, 23, 59), u"31 Dec 2024"_s},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatThreadDay(c.moment, texts(), now), c.label) << c.moment.toString(Qt::ISODate).toStdString();
  }
}

TEST(DateLabels, DaylightSavingChangesNeverShiftADay) {
  const ScopedLocalTimeZone zone("Europe/Berlin");
  // The spring day has 23 hours: 23 h 20 min back is still yesterday's date.
  const QDateTime afterSpring = zone.at(2025, 3, 31, 0, 30);
  EXPECT_EQ(formatThreadDay(zone.at(2025, 3, 30, 0, 10), texts(), afterSpring), u"Yesterday"_s);
  // Only 23 h 31 min back, less than a full day, and yet two dates earlier, so the weekday is
  // shown.
  EXPECT_EQ(formatThreadDay(zone.at(2025, 3, 29, 23, 59), texts(), afterSpring), u"Saturday"_s);
  // The autumn day has 25 hours: its first and last minutes are still the same day.
  const QDateTime lateAutumnDay = zone.at(2025, 10, 26, 23, 59);
  const QDateTime startOfDay = zone.at(2025, 10, 26, 0, 0);
  EXPECT_EQ(formatThreadDay(startOfDay, texts(), lateAutumnDay), u"Today"_s);
  EXPECT_EQ(formatDayAndTime(startOfDay, texts(), lateAutumnDay), u"Today, 00:00"_s);
  // Midnight to 23:59 on this day is 24 h 59 min. Elapsed time therefore says one day, while the
  // calendar labels above still say today.
  EXPECT_EQ(formatTimeAgo(startOfDay, texts(), lateAutumnDay), u"1 day ago"_s);
  EXPECT_TRUE(isSameLocalDay(startOfDay, lateAutumnDay));
}

TEST(DateLabels, DayAndTimeUsesTheTwentyFourHourClock) {
  const ScopedLocalTimeZone zone("Europe/Berlin");
  const QDateTime now = zone.at(2025, 3, 10, 18, 0);
  // Unlike the thread day, this label has no weekdays, so two days back is already "8 Mar", and it
  // gives a future day its own date.
  const struct {
    QDateTime moment;
    QString label;
  } cases[] = {
      {zone.at(2025, 3, 10, 9, 5), u"Today, 09:05"_s},      {zone.at(2025, 3, 10, 0, 0), u"Today, 00:00"_s},
      {zone.at(2025, 3, 9, 21, 40), u"Yesterday, 21:40"_s}, {zone.at(2025, 3, 8, 14, 5), u"8 Mar, 14:05"_s},
      {zone.at(2025, 3, 11, 9, 5), u"11 Mar, 09:05"_s},  // tomorrow is neither today nor yesterday
      {zone.at(2024, 3, 5, 14, 5), u"5 Mar 2024, 14:05"_s},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatDayAndTime(c.moment, texts(), now), c.label) << c.moment.toString(Qt::ISODate).toStdString();
  }
}

TEST(DateLabels, LastSeen) {
  const ScopedLocalTimeZone zone("Europe/Berlin");
  const QDateTime now = zone.at(2025, 3, 10, 22, 42);
  // The rules apply in order: no value, under a minute or in the future, under an hour, today,
  // yesterday, then the bare date. At 22:42, 90 minutes back is past the hour limit and gives
  // 21:12 today.
  const struct {
    std::optional<QDateTime> lastSeen;
    // Matters only for labels that contain a clock time, those of today and yesterday.
    bool use24Hour;
    QString label;
  } cases[] = {
      {std::nullopt, true, u"last seen recently"_s},
      {now.addSecs(-59), true, u"last seen just now"_s},
      {now.addSecs(600), true, u"last seen just now"_s},
      {now.addSecs(-60), true, u"last seen 1 minute ago"_s},
      {now.addSecs(-(59 * 60 + 59)), true, u"last seen 59 minutes ago"_s},
      {now.addSecs(-90 * 60), true, u"last seen today at 21:12"_s},
      {now.addSecs(-90 * 60), false, u"last seen today at 9:12 PM"_s},
      {zone.at(2025, 3, 10, 0, 5), false, u"last seen today at 12:05 AM"_s},
      {zone.at(2025, 3, 9, 12, 0), false, u"last seen yesterday at 12:00 PM"_s},
      {zone.at(2025, 3, 9, 9, 7), true, u"last seen yesterday at 09:07"_s},
      {zone.at(2025, 3, 8, 23, 59), true, u"last seen 8 Mar"_s},
      {zone.at(2024, 12, 20, 10, 0), true, u"last seen 20 Dec 2024"_s},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatLastSeen(c.lastSeen, texts(), now, c.use24Hour), c.label) << c.label.toStdString();
  }
}

TEST(DateLabels, LastSeenMinutesComeBeforeTheDay) {
  const ScopedLocalTimeZone zone("Europe/Berlin");
  const QDateTime now = zone.at(2025, 3, 10, 0, 20);
  // 23:40 to 00:20 is 40 minutes, so the minutes win although the date has changed. From 23:00 it
  // is 80 minutes, past the hour limit, and the day decides.
  EXPECT_EQ(formatLastSeen(zone.at(2025, 3, 9, 23, 40), texts(), now, true), u"last seen 40 minutes ago"_s);
  EXPECT_EQ(formatLastSeen(zone.at(2025, 3, 9, 23, 0), texts(), now, true), u"last seen yesterday at 23:00"_s);
}

TEST(DateLabels, ClockTime) {
  const ScopedLocalTimeZone zone("Europe/Berlin");
  // The 24-hour form pads the hour to two digits; the 12-hour form does not. Hour 0 becomes 12 AM,
  // hour 12 stays 12 PM, and 21 becomes 9 PM.
  const struct {
    QDateTime moment;
    QString clock24;
    QString clock12;
  } cases[] = {
      {zone.at(2025, 3, 10, 0, 5), u"00:05"_s, u"12:05 AM"_s},
      {zone.at(2025, 3, 10, 9, 5), u"09:05"_s, u"9:05 AM"_s},
      {zone.at(2025, 3, 10, 12, 0), u"12:00"_s, u"12:00 PM"_s},
      {zone.at(2025, 3, 10, 21, 40), u"21:40"_s, u"9:40 PM"_s},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatClockTime(c.moment, u"en"_s, true), c.clock24);
    EXPECT_EQ(formatClockTime(c.moment, u"en"_s, false), c.clock12);
  }
}

TEST(DateLabels, DecemberOfLastYearViewedInJanuaryShowsTheYearEverywhere) {
  const ScopedLocalTimeZone zone("Europe/Berlin");
  // Only 16 days after the December moment: the year appears because it differs, not because much
  // time has passed.
  const QDateTime now = zone.at(2025, 1, 5, 10, 0);
  const QDateTime december = zone.at(2024, 12, 20, 10, 0);
  EXPECT_EQ(formatDayAndTime(december, texts(), now), u"20 Dec 2024, 10:00"_s);
  EXPECT_EQ(formatThreadDay(december, texts(), now), u"20 Dec 2024"_s);
  EXPECT_EQ(formatLastSeen(december, texts(), now, false), u"last seen 20 Dec 2024"_s);
}

TEST(DateLabels, DaysAndYearsAreThoseOfTheLocalZoneNotOfUtc) {
  // With UTC+7 these two fall at 23:30 on 5 March and 00:30 on 6 March, and now is 10:00 on 6
  // March. With UTC-5 they are 11:30 and 12:30 on 5 March, and now is 22:00 that same day.
  const QDateTime beforeLocalMidnight = utc(2025, 3, 5, 16, 30);
  const QDateTime afterLocalMidnight = utc(2025, 3, 5, 17, 30);
  const QDateTime now = utc(2025, 3, 6, 3, 0);
  const QDateTime lastNightUtc = utc(2024, 12, 31, 18, 0);
  {
    // Each zone gets its own block, so the first is undone before the second is set.
    const ScopedLocalTimeZone zone("Asia/Phnom_Penh");  // UTC+7
    EXPECT_FALSE(isSameLocalDay(beforeLocalMidnight, afterLocalMidnight));
    // The opposite case: the UTC dates differ, but 00:30 and 23:00 are both on 6 March locally.
    EXPECT_TRUE(isSameLocalDay(afterLocalMidnight, utc(2025, 3, 6, 16, 0)));
    EXPECT_EQ(formatDayAndTime(beforeLocalMidnight, texts(), now), u"Yesterday, 23:30"_s);
    EXPECT_EQ(formatDayAndTime(afterLocalMidnight, texts(), now), u"Today, 00:30"_s);
    // 1 January locally, still 2024 in UTC.
    EXPECT_EQ(formatThreadDay(lastNightUtc, texts(), utc(2025, 1, 20, 12, 0)), u"1 Jan"_s);
  }
  {
    const ScopedLocalTimeZone zone("America/New_York");  // UTC-5
    EXPECT_TRUE(isSameLocalDay(beforeLocalMidnight, afterLocalMidnight));
    EXPECT_EQ(formatDayAndTime(beforeLocalMidnight, texts(), now), u"Today, 11:30"_s);
    // The same instant as in the block above, but here it is 13:00 on 31 December, so it belongs
    // to the previous year and shows it.
    EXPECT_EQ(formatThreadDay(lastNightUtc, texts(), utc(2025, 1, 20, 12, 0)), u"31 Dec 2024"_s);
  }
}

TEST(DateLabels, UnicodeDatePatterns) {
  const ScopedLocalTimeZone zone("Europe/Berlin");
  const QDateTime moment = zone.at(2024, 3, 5, 9, 7, 3);  // a Tuesday
  // Repeating a letter pads or lengthens the field: d gives 5, dd gives 05, MMM gives Mar and MMMM
  // gives March. Quoted text is copied as it stands, and two quotes in a row give one apostrophe,
  // inside quoted text or outside it.
  const struct {
    const char16_t* pattern;
    QString text;
  } cases[] = {
      {u"d MMM", u"5 Mar"_s},          {u"d MMM y", u"5 Mar 2024"_s}, {u"dd/MM/yy", u"05/03/24"_s},
      {u"MMMM yyyy", u"March 2024"_s}, {u"EEEE", u"Tuesday"_s},       {u"EEE", u"Tue"_s},
      {u"HH:mm:ss", u"09:07:03"_s},    {u"h:mm a", u"9:07 AM"_s},     {u"hh 'o''clock'", u"09 o'clock"_s},
      {u"'at' H''m", u"at 9'7"_s},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatDatePattern(moment, c.pattern, u"en"_s), c.text) << QString::fromUtf16(c.pattern).toStdString();
  }
  // An unsupported letter is reported by an exception, not dropped or copied into the label.
  EXPECT_THROW(formatDatePattern(moment, u"G y", u"en"_s), std::invalid_argument);
}

}  // namespace
}  // namespace talvio
