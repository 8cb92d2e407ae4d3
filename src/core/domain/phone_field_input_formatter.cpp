#include "core/domain/phone_field_input_formatter.h"

#include "core/domain/phone_number.h"
#include "core/domain/phone_number_text.h"

namespace talvio {

using phone_detail::digitsOf;
using phone_detail::isDigit;
using phone_detail::isSeparator;

namespace {

constexpr int kMaxNationalDigits = 9;

qsizetype skipSpaces(const QString& text, qsizetype i) {
  while (i < text.size() && text[i].isSpace()) ++i;
  return i;
}

// Length of a leading "+" or "00" after white space, or 0 when there is none.
qsizetype internationalPrefixLength(const QString& text) {
  const qsizetype i = skipSpaces(text, 0);
  if (QStringView(text).sliced(i).startsWith(QLatin1Char('+'))) return i + 1;
  if (QStringView(text).sliced(i).startsWith(QLatin1String("00"))) return i + 2;
  return 0;
}

// Length of a leading country prefix: an optional "+" or "00", "855", any
// separators after it and one "0"; 0 when the text has none.
qsizetype countryPrefixLength(const QString& text) {
  qsizetype i = skipSpaces(text, 0);
  if (QStringView(text).sliced(i).startsWith(QLatin1Char('+'))) {
    i += 1;
  } else if (QStringView(text).sliced(i).startsWith(QLatin1String("00"))) {
    i += 2;
  }
  i = skipSpaces(text, i);
  if (!QStringView(text).sliced(i).startsWith(QLatin1String("855"))) return 0;
  i += 3;
  while (i < text.size() && isSeparator(text[i])) ++i;
  if (i < text.size() && text[i] == QLatin1Char('0')) ++i;
  return i;
}

struct National {
  QString text;
  int cursor = 0;
  int digits = 0;
};

// The digits of the text without leading zeros and the spaces after the first
// kept digit. The cursor (or -1 for none) moves to the number of kept
// characters before it; without one it ends up at the end.
National keepNational(const QString& text, int cursor) {
  National kept;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    bool copy = false;
    if (isDigit(c)) {
      copy = kept.digits > 0 || c != QLatin1Char('0');
      if (copy) ++kept.digits;
    } else if (c == QLatin1Char(' ')) {
      copy = kept.digits > 0;
    }
    if (!copy) continue;
    kept.text += c;
    if (cursor < 0 || i < cursor) ++kept.cursor;
  }
  return kept;
}

}  // namespace

TextFieldValue PhoneFieldInputFormatter::formatEditUpdate(const TextFieldValue& oldValue,
                                                          const TextFieldValue& newValue) const {
  const QString digits = digitsOf(newValue.text);
  const bool wholeInternational =
      internationalPrefixLength(newValue.text) > 0 || (digits.startsWith(QLatin1String("855")) && digits.size() >= 10);

  if (!wholeInternational) {
    const int cursor = newValue.selection.isValid() ? newValue.selection.extent : -1;
    National kept = keepNational(newValue.text, cursor);
    if (kept.digits > kMaxNationalDigits) return oldValue;
    if (kept.text == newValue.text) return newValue;
    return TextFieldValue::withCursor(std::move(kept.text), kept.cursor);
  }

  QString rest = newValue.text;
  rest.remove(0, countryPrefixLength(rest));
  rest.remove(0, internationalPrefixLength(rest));
  National kept = keepNational(rest, -1);
  if (kept.digits > kMaxNationalDigits) return oldValue;
  QString text = kept.text.contains(QLatin1Char(' ')) ? std::move(kept.text) : groupPhoneFieldDigits(kept.text);
  const int cursor = static_cast<int>(text.size());
  return TextFieldValue::withCursor(std::move(text), cursor);
}

}  // namespace talvio
