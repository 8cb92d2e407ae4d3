/*
 * Gives plain values the text that results print, and wraps list items that the header's templates
 * have already converted.
 */
#include "core/domain/result.h"

#include <QByteArray>
#include <QLocale>
#include <QStringList>

#include <cmath>

namespace talvio {

QString toText(const QString& value) { return value; }

QString toText(const char* value) { return QString::fromUtf8(value); }

QString toText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString toText(double value) {
  // NaN and the infinities are settled first, because their text has no point or exponent and
  // would gain a ".0" below.
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  // Uses the fewest digits that read back as the same double, so 0.1 stays "0.1".
  QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
  // A whole number still reads as a double: 1.0, not 1.
  if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
  return text;
}

QString toText(const QByteArray& value) {
  return QStringLiteral("bytes(length: ") + QString::number(value.size()) + QLatin1Char(')');
}

namespace detail {

QString joinListText(const QStringList& items) {
  return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace detail

}  // namespace talvio
