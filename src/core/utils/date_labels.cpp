/*
 * Turns a moment and a given "now" into label text in local time. The label functions pick their
 * wording by elapsed milliseconds, by the distance between local calendar dates, or by both, and
 * take the phrase from AppLocalizations. Dates and clock times inside a label come from
 * formatDatePattern, which walks a pattern and hands each run of equal letters to formatField.
 */
#include "core/utils/date_labels.h"

#include "l10n/app_localizations.h"

#include <QLocale>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace talvio {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kMinuteMs = 60'000;
constexpr qint64 kHourMs = 60 * kMinuteMs;
constexpr qint64 kDayMs = 24 * kHourMs;

const auto kClock24 = u"HH:mm";
const auto kClock12 = u"h:mm a";
const auto kDateThisYear = u"d MMM";
const auto kDateOtherYear = u"d MMM y";
const auto kWeekday = u"EEEE";

// Pads with zeros but never cuts: 5 at width 2 gives "05", and 2024 at width 1 stays "2024".
QString padded(int value, qsizetype width) { return QString::number(value).rightJustified(width, u'0'); }

// One field of a Unicode date pattern: `letter` repeated `width` times. Numbers
// are plain ASCII digits (a year is never grouped); names come from the locale.
QString formatField(QChar letter, qsizetype width, const QDate& date, const QTime& time, const QLocale& locale) {
  // Names: 3 letters abbreviated, 4 in full, 5 narrow.
  const QLocale::FormatType nameFormat =
      width == 5 ? QLocale::NarrowFormat : (width == 4 ? QLocale::LongFormat : QLocale::ShortFormat);
  switch (letter.unicode()) {
    case 'd':
      return padded(date.day(), width);
    case 'M':
      return width <= 2 ? padded(date.month(), width) : locale.monthName(date.month(), nameFormat);
    case 'y':
      // Width 2 keeps the last two digits, so 2024 gives "24"; other widths write the whole year.
      return width == 2 ? padded(date.year() % 100, 2) : padded(date.year(), width);
    case 'E':
      return locale.dayName(date.dayOfWeek(), nameFormat);
    case 'H':
      return padded(time.hour(), width);
    case 'h':
      // Hours 0 and 12 both leave 0 and must read 12; hour 13 gives 1.
      return padded(time.hour() % 12 == 0 ? 12 : time.hour() % 12, width);
    case 'm':
      return padded(time.minute(), width);
    case 's':
      return padded(time.second(), width);
    case 'a':
      return time.hour() < 12 ? locale.amText() : locale.pmText();
    default:
      throw std::invalid_argument("Unsupported date pattern field '" + QString(letter).toStdString() + "'");
  }
}

bool isPatternLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

QDate localDate(const QDateTime& moment) { return moment.toLocalTime().date(); }

// Whole calendar days from the moment's local date to now's local date; counted on
// dates, so a daylight-saving change never shifts a day.
qint64 calendarDayDifference(const QDateTime& moment, const QDateTime& now) {
  // A moment at 23:59 seen at 00:01 counts as 1 day though two minutes passed; a future date gives
  // a negative count.
  return localDate(moment).daysTo(localDate(now));
}

bool isSameLocalYear(const QDateTime& moment, const QDateTime& now) {
  return localDate(moment).year() == localDate(now).year();
}

// Milliseconds from the moment to now; negative for a future moment.
qint64 elapsedMs(const QDateTime& moment, const QDateTime& now) { return moment.msecsTo(now); }

// Whole units of `unitMs` in `ms`, truncated toward zero.
int wholeUnits(qint64 ms, qint64 unitMs) {
  // Clamped while still 64-bit, so a huge span cannot wrap in the cast; 150,000 ms in minutes
  // gives 2.
  return static_cast<int>(
      std::clamp<qint64>(ms / unitMs, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString formatDate(const QDateTime& moment, const QString& localeName, const QDateTime& now) {
  return formatDatePattern(moment, isSameLocalYear(moment, now) ? kDateThisYear : kDateOtherYear, localeName);
}

}  // namespace

QString formatDatePattern(const QDateTime& moment, QStringView pattern, const QString& localeName) {
  const QLocale locale(localeName);
  const QDateTime local = moment.toLocalTime();
  const QDate date = local.date();
  const QTime time = local.time();
  QString out;
  qsizetype i = 0;
  while (i < pattern.size()) {
    const QChar c = pattern[i];
    if (c == u'\'') {
      // '' is an apostrophe; 'text' is literal text, with '' inside it an apostrophe.
      if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
        out += u'\'';
        i += 2;
        continue;
      }
      // Steps over the opening quote. Without a closing quote, the rest of the pattern is taken as
      // literal text.
      ++i;
      while (i < pattern.size()) {
        if (pattern[i] == u'\'') {
          // A doubled quote has to be tested before the closing one, or it would end the literal
          // early.
          if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
            out += u'\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        out += pattern[i++];
      }
    } else if (isPatternLetter(c)) {
      // The run length is the field's width: "d MMM" is read as d at width 1, a literal blank,
      // then M at width 3.
      qsizetype width = 1;
      while (i + width < pattern.size() && pattern[i + width] == c) ++width;
      out += formatField(c, width, date, time, locale);
      i += width;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

QString formatDayAndTime(const QDateTime& moment, const AppLocalizations& texts, const QDateTime& now) {
  const QString time = formatDatePattern(moment, kClock24, texts.localeName());
  const qint64 days = calendarDayDifference(moment, now);
  if (days == 0) return texts.dateTodayAt(time);
  if (days == 1) return texts.dateYesterdayAt(time);
  // Future days land here too, since their count is negative: tomorrow gets a date, not a word.
  return texts.dateOnAt(formatDate(moment, texts.localeName(), now), time);
}

QString formatTimeAgo(const QDateTime& moment, const AppLocalizations& texts, const QDateTime& now) {
  const qint64 elapsed = elapsedMs(moment, now);
  // Also catches future moments, whose elapsed time is negative, so the later branches see at
  // least one minute.
  if (elapsed < kMinuteMs) return texts.timeJustNow();
  if (elapsed < kHourMs) return texts.relativeMinutesAgo(wholeUnits(elapsed, kMinuteMs));
  // Goes by elapsed time, not by dates: 47 hours give 1 day, and 23 hours 59 minutes still give 23
  // hours.
  if (elapsed >= kDayMs) return texts.relativeDaysAgo(wholeUnits(elapsed, kDayMs));
  return texts.relativeHoursAgo(wholeUnits(elapsed, kHourMs));
}

QString formatThreadDay(const QDateTime& moment, const AppLocalizations& texts, const QDateTime& now) {
  const qint64 days = calendarDayDifference(moment, now);
  if (days < 1) return texts.dateToday();
  if (days == 1) return texts.dateYesterday();
  // Stops at six because a day seven days back has the same weekday name as today.
  if (days <= 6) return formatDatePattern(moment, kWeekday, texts.localeName());
  return formatDate(moment, texts.localeName(), now);
}

bool isSameLocalDay(const QDateTime& a, const QDateTime& b) { return localDate(a) == localDate(b); }

QString formatLastSeen(const std::optional<QDateTime>& lastSeen, const AppLocalizations& texts, const QDateTime& now,
                       bool alwaysUse24HourFormat) {
  if (!lastSeen) return texts.chatLastSeenRecently();
  const qint64 elapsed = elapsedMs(*lastSeen, now);
  if (elapsed < kMinuteMs) return texts.chatLastSeenJustNow();
  if (elapsed < kHourMs) return texts.chatLastSeenMinutesAgo(wholeUnits(elapsed, kMinuteMs));
  // From one hour on, the calendar decides: seen at 23:30 and asked at 00:45, the 75 minutes give
  // "yesterday", while 40 minutes across midnight would still be told in minutes.
  const qint64 days = calendarDayDifference(*lastSeen, now);
  if (days < 1) return texts.chatLastSeenTodayAt(formatClockTime(*lastSeen, texts.localeName(), alwaysUse24HourFormat));
  if (days == 1) {
    return texts.chatLastSeenYesterdayAt(formatClockTime(*lastSeen, texts.localeName(), alwaysUse24HourFormat));
  }
  return texts.chatLastSeenOn(formatDate(*lastSeen, texts.localeName(), now));
}

QString formatClockTime(const QDateTime& moment, const QString& localeName, bool alwaysUse24HourFormat) {
  return formatDatePattern(moment, alwaysUse24HourFormat ? kClock24 : kClock12, localeName);
}

}  // namespace talvio
