#include "core/domain/message_text.h"

#include <unicode/ubrk.h>

#include <memory>

namespace talvio {

namespace {

constexpr char16_t kKhmerSignCoeng = 0x17D2;

struct BreakIteratorCloser {
  void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};

// Calls visit(start, end) for each visible character, in order, until it
// returns false.
//
// Grapheme clusters come from ICU rather than QTextBoundaryFinder: Qt 6.4's
// finder splits emoji into single UTF-16 units when they follow Khmer or Indic
// letters, which would leave lone surrogates behind when a text is cut.
template <class Visit>
void forEachVisibleCharacter(QStringView text, Visit visit) {
  if (text.isEmpty()) return;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBreakIterator, BreakIteratorCloser> clusters(ubrk_open(
      UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()), &status));
  auto nextBoundary = [&](qsizetype from) -> qsizetype {
    if (U_SUCCESS(status) && clusters) {
      const int32_t next = ubrk_next(clusters.get());
      return next == UBRK_DONE ? text.size() : next;
    }
    // Without ICU, whole code points at least keep surrogate pairs together.
    if (text[from].isHighSurrogate() && from + 1 < text.size() && text[from + 1].isLowSurrogate()) return from + 2;
    return from + 1;
  };

  qsizetype start = 0;  // start of the pending visible character
  qsizetype position = 0;
  while (position < text.size()) {
    position = nextBoundary(position);
    if (text[position - 1].unicode() == kKhmerSignCoeng && position < text.size()) continue;
    if (!visit(start, position)) return;
    start = position;
  }
}

}  // namespace

int messageTextLength(QStringView text) {
  int length = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    ++length;
  }
  return length;
}

QStringList visibleCharacters(QStringView text) {
  QStringList characters;
  forEachVisibleCharacter(text, [&](qsizetype start, qsizetype end) {
    characters.append(text.sliced(start, end - start).toString());
    return true;
  });
  return characters;
}

QString truncateToTextLength(const QString& text, int maximum) {
  if (messageTextLength(text) <= maximum) return text;
  qsizetype kept = 0;
  int length = 0;
  forEachVisibleCharacter(text, [&](qsizetype start, qsizetype end) {
    const int characterLength = messageTextLength(QStringView(text).sliced(start, end - start));
    if (length + characterLength > maximum) return false;
    length += characterLength;
    kept = end;
    return true;
  });
  return text.left(kept);
}

}  // namespace talvio
