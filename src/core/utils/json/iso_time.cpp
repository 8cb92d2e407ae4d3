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
  const int millis = fraction.isEmpty() ? 0 : fraction.left(3).leftJustified(3, QLatin1Char('0')).toInt();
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
  const int offset = (zone.startsWith(QLatin1Char('-')) ? -1 : 1) * (hours * 3600 + minutes * 60);
  return QDateTime(date, time, Qt::UTC).addSecs(-offset);
}

QString formatIsoInstant(const QDateTime& time) {
  if (!time.isValid()) return {};
  if (time.timeSpec() == Qt::LocalTime) return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

bool sameInstant(const QDateTime& a, const QDateTime& b) {
  return a == b && (a.timeSpec() == Qt::LocalTime) == (b.timeSpec() == Qt::LocalTime);
}

bool sameInstant(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return sameInstant(*a, *b);
}

}  // namespace talvio
