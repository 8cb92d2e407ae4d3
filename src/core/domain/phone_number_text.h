#pragma once

// Character classes shared by the phone number functions and the phone field.
// Digits are ASCII digits only: other scripts' digits are not part of a number.

#include <QChar>
#include <QString>

namespace talvio::phone_detail {

inline bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// White space, hyphen, full stop, parentheses and slash.
inline bool isSeparator(QChar c) {
  return c.isSpace() || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('(') ||
         c == QLatin1Char(')') || c == QLatin1Char('/');
}

// Non-empty and digits only.
inline bool isAllDigits(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar c : text) {
    if (!isDigit(c)) return false;
  }
  return true;
}

inline QString digitsOf(const QString& text) {
  QString digits;
  for (QChar c : text) {
    if (isDigit(c)) digits += c;
  }
  return digits;
}

}  // namespace talvio::phone_detail
