#include "core/domain/text_length_limit_formatter.h"

#include "core/domain/message_text.h"

namespace talvio {

TextFieldValue TextLengthLimitFormatter::formatEditUpdate(const TextFieldValue& oldValue,
                                                          const TextFieldValue& newValue) const {
  const QString& before = oldValue.text;
  const QString& after = newValue.text;
  if (messageTextLength(after) <= maximum_) return newValue;
  if (newValue.isComposing()) return newValue;

  // The edit replaced what lies between an unchanged prefix and suffix.
  // Neither end may split a surrogate pair. The prefix gives back its high
  // surrogate before the suffix is measured, so that the suffix can take the
  // whole pair: typing one emoji before another in a full field then leaves the
  // old one in place instead of cutting it.
  const qsizetype shorter = std::min(before.size(), after.size());
  qsizetype prefix = 0;
  while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
  if (prefix > 0 && after[prefix - 1].isHighSurrogate()) --prefix;
  qsizetype suffix = 0;
  while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  if (suffix > 0 && after[after.size() - suffix].isLowSurrogate()) --suffix;

  const QStringView kept(after);
  const QStringView head = kept.first(prefix);
  const QStringView tail = kept.last(suffix);
  const QString inserted = kept.sliced(prefix, after.size() - prefix - suffix).toString();
  const int budget = maximum_ - messageTextLength(head) - messageTextLength(tail);

  if (budget < 0) {
    QString text = truncateToTextLength(after, maximum_);
    const int cursor = static_cast<int>(text.size());
    return TextFieldValue::withCursor(std::move(text), cursor);
  }
  const QString insertedKept = truncateToTextLength(inserted, budget);
  const int cursor = static_cast<int>(head.size() + insertedKept.size());
  return TextFieldValue::withCursor(head.toString() + insertedKept + tail.toString(), cursor);
}

}  // namespace talvio
