/*
 * Reads and writes ISO 8601 instants, with a quick path for the common 24-character UTC form and a
 * slower general path behind it in both directions. Whether a time is held as UTC or as local time
 * is part of its value here: it decides if a zone designator is written, and sameInstant compares
 * it.
 */
#include "core/utils/json/iso_time.h"

#include <QRegularExpression>

namespace talvio {

namespace {

// "2024-05-01T10:20:30.005Z", the form this program writes and the backend
// sends, read without the pattern; anything else is left to it.
std::optional<QDateTime> parseUtcMillis(QStringView text) {
  if (text.size() != 24 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':' ||
      text[16] != u':' || text[19] != u'.' || text[23] != u'Z') {
    return std::nullopt;
  }
  // Cleared by any non-digit in any field; the numbers computed from such text are meaningless, so
  // the flag is checked before a result is returned.
  bool digits = true;
  const auto number = [&](qsizetype from, qsizetype length) {
    int value = 0;
    for (qsizetype i = from; i < from + length; ++i) {
      const char16_t c = text[i].unicode();
      digits = digits && c >= u'0' && c <= u'9';
      value = value * 10 + (c - u'0');
    }
    return value;
  };
  const QDate date(number(0, 4), number(5, 2), number(8, 2));
  const QTime time(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
  if (!digits || !date.isValid() || !time.isValid()) return std::nullopt;
  return QDateTime(date, time, Qt::UTC);
}

}  // namespace

std::optional<QDateTime> parseIsoInstant(const QString& text) {
  if (auto time = parseUtcMillis(text)) return time;
  static const QRegularExpression kIso(
      QStringLiteral("^([+-]?\\d{4,6})-?(\\d{2})-?(\\d{2})"
                     "(?:[Tt ](\\d{2})(?::?(\\d{2})(?::?(\\d{2})(?:[.,](\\d+))?)?)?"
                     "(?: ?([Zz]|[+-]\\d{2}(?::?\\d{2})?))?)?$"));
  const auto m = kIso.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  const QString fraction = m.captured(7);
  // Cut or padded to three digits, so "5" means 500 ms and "1239" means 123 ms.
  const int millis = fraction.isEmpty() ? 0 : fraction.left(3).leftJustified(3, QLatin1Char('0')).toInt();
  // Groups that did not match read as 0, so a bare date becomes midnight.
  const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), millis);
  if (!date.isValid() || !time.isValid()) return std::nullopt;

  const QString zone = m.captured(8);
  if (zone.isEmpty()) {
    QDateTime local(date, time, Qt::LocalTime);
    if (!local.isValid()) return std::nullopt;
    return local;
  }
  if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0) return QDateTime(date, time, Qt::UTC);
  const QString digits = zone.mid(1).remove(QLatin1Char(':'));
  const int hours = digits.left(2).toInt();
  const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
  if (hours > 23 || minutes > 59) return std::nullopt;
  // The offset is what local time is ahead of UTC, hence subtracted below: "+02:00" gives 7200
  // seconds, and 10:00 becomes 08:00 UTC.
  const int offset = (zone.startsWith(QLatin1Char('-')) ? -1 : 1) * (hours * 3600 + minutes * 60);
  return QDateTime(date, time, Qt::UTC).addSecs(-offset);
}

namespace {

// "yyyy-MM-ddTHH:mm:ss.zzzZ" of a UTC instant in years 1 to 9999, written
// digit by digit: every stored message writes one or two, and the general
// formatter costs several times more.
std::optional<QString> formatUtcMillis(std::int64_t ms) {
  constexpr std::int64_t kDayMs = 86'400'000;
  // Rounds down for instants before 1970, so that ofDay is never negative: -1 ms gives day -1 and
  // ofDay 86,399,999, which is 23:59:59.999 on 31 December 1969.
  const std::int64_t days = ms >= 0 ? ms / kDayMs : -((-ms + kDayMs - 1) / kDayMs);
  const std::int64_t ofDay = ms - days * kDayMs;
  const QDate date = QDate::fromJulianDay(QDate(1970, 1, 1).toJulianDay() + days);
  if (!date.isValid() || date.year() < 1 || date.year() > 9999) return std::nullopt;
  // Left uninitialized, so the calls below must fill exactly 24 characters: 17 digits and 7 marks.
  QString text(24, Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(text.data());
  const auto put = [&out](std::int64_t value, int width) {
    // Fills from the last digit backwards, which leaves leading zeros: 7 at width 3 gives "007".
    for (int i = width - 1; i >= 0; --i) {
      out[i] = char16_t(u'0' + value % 10);
      value /= 10;
    }
    out += width;
  };
  const auto mark = [&out](char16_t c) { *out++ = c; };
  put(date.year(), 4);
  mark(u'-');
  put(date.month(), 2);
  mark(u'-');
  put(date.day(), 2);
  mark(u'T');
  put(ofDay / 3'600'000, 2);
  mark(u':');
  put(ofDay / 60'000 % 60, 2);
  mark(u':');
  put(ofDay / 1000 % 60, 2);
  mark(u'.');
  put(ofDay % 1000, 3);
  mark(u'Z');
  return text;
}

}  // namespace

QString formatIsoInstant(const QDateTime& time) {
  if (!time.isValid()) return {};
  // Written without a zone, so that parseIsoInstant reads it back as local time.
  if (time.timeSpec() == Qt::LocalTime) return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  if (auto text = formatUtcMillis(time.toMSecsSinceEpoch())) return *text;
  // Reached for years outside 1 to 9999, which formatUtcMillis declines.
  return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

bool sameInstant(const QDateTime& a, const QDateTime& b) {
  // QDateTime's == compares the point in time alone, so the way it is held is checked separately.
  return a == b && (a.timeSpec() == Qt::LocalTime) == (b.timeSpec() == Qt::LocalTime);
}

bool sameInstant(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
  // Two absent times are the same; one absent and one present are not.
  if (!a || !b) return a.has_value() == b.has_value();
  return sameInstant(*a, *b);
}

}  // namespace talvio
