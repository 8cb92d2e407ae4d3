/*
 * Reads Cambodian phone numbers as people type them and rewrites them for storage, search and
 * display. normalisePhone() builds the "+855" form, and the functions that take stored numbers
 * recognise it by that literal prefix. phoneSearchDigits() tries normalisePhone() first and treats
 * the query as a partial number when that fails.
 */
#include "core/domain/phone_number.h"

#include "core/domain/phone_number_text.h"

namespace talvio {

using phone_detail::digitsOf;
using phone_detail::isAllDigits;
using phone_detail::isSeparator;

namespace {

const QString kCountryCode = QStringLiteral("855");
const QString kInternationalCountryCode = QStringLiteral("+855");

// "0" + 3 + " " + 3 + " " + the rest, for a national form of 9 or 10 characters.
QString groupNational(const QString& national) {
  // The leading "0" counts here, so 9 or 10 characters stand for 8 or 9 national digits.
  if (national.size() != 9 && national.size() != 10) return national;
  return national.first(3) + QLatin1Char(' ') + national.sliced(3, 3) + QLatin1Char(' ') + national.sliced(6);
}

}  // namespace

std::optional<QString> normalisePhone(const QString& text) {
  QString compact;
  for (QChar c : text.trimmed()) {
    if (!isSeparator(c)) compact += c;
  }
  if (compact.startsWith(QLatin1Char('+'))) {
    compact.remove(0, 1);
  } else if (compact.startsWith(QLatin1String("00"))) {
    // Tested before the single "0", which would turn "0085512345678" into "855085512345678" and
    // get it refused.
    compact.remove(0, 2);
  } else if (compact.startsWith(QLatin1Char('0'))) {
    compact.replace(0, 1, kCountryCode);
  } else if (isAllDigits(compact) && (compact.size() == 8 || compact.size() == 9)) {
    // The length decides: "85512345" has 8 digits and counts as national, while "85512345678" has
    // 11 and passes on as already carrying its country code.
    compact.prepend(kCountryCode);
  }

  if (!isAllDigits(compact) || !compact.startsWith(kCountryCode)) return std::nullopt;
  QString national = compact.sliced(kCountryCode.size());
  // Drops a "0" written after the country code, so "+855 012 345 678" and "012 345 678" both
  // become "+85512345678".
  if (national.startsWith(QLatin1Char('0'))) national.remove(0, 1);
  if (national.size() != 8 && national.size() != 9) return std::nullopt;
  return kInternationalCountryCode + national;
}

QString phoneNationalDigits(const QString& text) {
  // Only ASCII digits survive, also after the prefix swap: a number stored with
  // blanks ("+855 12 345 678") must still contain the digits typed ("012345678").
  if (text.startsWith(kInternationalCountryCode)) {
    return QLatin1Char('0') + digitsOf(text.sliced(kInternationalCountryCode.size()));
  }
  return digitsOf(text);
}

QString phoneSearchDigits(const QString& query) {
  const QString trimmed = query.trimmed();
  if (const std::optional<QString> phone = normalisePhone(trimmed)) return phoneNationalDigits(*phone);

  QString digits = digitsOf(trimmed);
  // Without an international prefix "855" may be part of a national number, so "85512" stays as
  // typed.
  if (!trimmed.startsWith(QLatin1Char('+')) && !trimmed.startsWith(QLatin1String("00"))) return digits;

  // An international number being typed: look for its national part.
  if (digits.startsWith(QLatin1String("00"))) digits.remove(0, 2);
  if (!digits.startsWith(kCountryCode)) return digits;
  const QString national = digits.sliced(kCountryCode.size());
  // "+855 12" becomes "012", and "+855" alone becomes "0"; a "0" already typed is not doubled.
  return national.startsWith(QLatin1Char('0')) ? national : QLatin1Char('0') + national;
}

QString formatPhoneNational(const QString& text) {
  if (!text.startsWith(kInternationalCountryCode)) return text;
  return groupNational(QLatin1Char('0') + text.sliced(kInternationalCountryCode.size()));
}

QString phoneFieldText(const QString& phone) {
  if (!phone.startsWith(kInternationalCountryCode)) return {};
  const QString national = phone.sliced(kInternationalCountryCode.size());
  if (!isAllDigits(national)) return {};
  return groupPhoneFieldDigits(national);
}

QString groupPhoneFieldDigits(const QString& digits) {
  if (digits.size() != 8 && digits.size() != 9) return digits;
  return digits.first(2) + QLatin1Char(' ') + digits.sliced(2, 3) + QLatin1Char(' ') + digits.sliced(5);
}

}  // namespace talvio
