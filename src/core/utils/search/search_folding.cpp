#include "core/utils/search/search_folding.h"

#include "core/utils/search/search_characters.h"

#include <QChar>

#include <array>

namespace talvio {

using search_detail::isSearchDropped;
using search_detail::isSearchWhiteSpace;
using search_detail::kZeroWidthSpace;

namespace {

// Every letter of the fold table lies below this code point, and so do the
// scripts most names are written in: one flat table answers for all of them.
constexpr char32_t kTableSize = 0x1F00;

struct FoldRow {
  const char16_t* replacement;
  const char16_t* letters;
};

// A lower-case letter on the right becomes the text on the left.
constexpr FoldRow kFoldRows[] = {
    {u"a", u"àáâãäåāăąǎạảấầẩẫậắằẳẵặ"},
    {u"ae", u"æ"},
    {u"c", u"çćĉċč"},
    {u"d", u"ďđð"},
    {u"e", u"èéêëēĕėęěẹẻẽếềểễệ"},
    {u"g", u"ĝğġģ"},
    {u"h", u"ĥħ"},
    {u"i", u"ìíîïĩīĭįıǐỉị"},
    {u"j", u"ĵ"},
    {u"k", u"ķ"},
    {u"l", u"ĺļľŀł"},
    {u"n", u"ñńņňŉ"},
    {u"o", u"òóôõöøōŏőǒơọỏốồổỗộớờởỡợ"},
    {u"oe", u"œ"},
    {u"r", u"ŕŗř"},
    {u"s", u"śŝşš"},
    {u"ss", u"ß"},
    {u"t", u"ţťŧ"},
    {u"th", u"þ"},
    {u"u", u"ùúûüũūŭůűųǔưụủứừửữự"},
    {u"w", u"ŵ"},
    {u"y", u"ýÿŷỳỵỷỹ"},
    {u"z", u"źżž"},
};

enum class Kind : quint8 { Write, WhiteSpace, ZeroWidthSpace, Dropped };

// What one source code point contributes: lowered, classified and, for a
// visible one, its folded units.
struct Folded {
  Kind kind = Kind::Dropped;
  quint8 length = 0;
  char16_t units[2] = {0, 0};
};

using FoldTable = std::array<Folded, kTableSize>;

Folded classifyLowered(char32_t lowered) {
  Folded folded;
  if (isSearchWhiteSpace(lowered)) {
    folded.kind = Kind::WhiteSpace;
  } else if (lowered == kZeroWidthSpace) {
    folded.kind = Kind::ZeroWidthSpace;
  } else if (isSearchDropped(lowered)) {
    folded.kind = Kind::Dropped;
  } else {
    folded.kind = Kind::Write;
    if (QChar::requiresSurrogates(lowered)) {
      folded.length = 2;
      folded.units[0] = QChar::highSurrogate(lowered);
      folded.units[1] = QChar::lowSurrogate(lowered);
    } else {
      folded.length = 1;
      folded.units[0] = static_cast<char16_t>(lowered);
    }
  }
  return folded;
}

// Built once: for each code point below kTableSize, the fold of its full
// lower-case form. U+0130 lowers to "i" and a combining dot, which is dropped.
const FoldTable& foldTable() {
  static const FoldTable table = [] {
    std::array<const char16_t*, kTableSize> letterReplacement{};
    for (const FoldRow& row : kFoldRows) {
      for (const char16_t* letter = row.letters; *letter != 0; ++letter) {
        Q_ASSERT(*letter < kTableSize);
        letterReplacement[*letter] = row.replacement;
      }
    }
    FoldTable built;
    for (char32_t c = 0; c < kTableSize; ++c) {
      const char32_t lowered = c == 0x130 ? U'i' : QChar::toLower(c);
      Folded folded = classifyLowered(lowered);
      if (lowered < kTableSize && letterReplacement[lowered] != nullptr) {
        const char16_t* replacement = letterReplacement[lowered];
        folded.units[0] = replacement[0];
        folded.units[1] = replacement[1];
        folded.length = replacement[1] == 0 ? 1 : 2;
      }
      built[c] = folded;
    }
    return built;
  }();
  return table;
}

// A code point at or above kTableSize (an unpaired surrogate included). Its
// lower-case form may fall inside the table (the Kelvin sign is a "k").
Folded foldOutsideTable(const FoldTable& table, char32_t c) {
  const char32_t lowered = QChar::toLower(c);
  if (lowered < kTableSize) return table[lowered];
  return classifyLowered(lowered);
}

// Calls take(folded, start, end) for each code point of the text with its
// source span; a surrogate pair is one code point, an unpaired surrogate is
// taken as it is.
template <typename Take>
inline void forEachFolded(const FoldTable& table, QStringView text, Take&& take) {
  const char16_t* units = text.utf16();
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size;) {
    const char16_t unit = units[i];
    if (unit < kTableSize) {
      take(table[unit], i, i + 1);
      ++i;
    } else if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
      take(foldOutsideTable(table, QChar::surrogateToUcs4(unit, units[i + 1])), i, i + 2);
      i += 2;
    } else {
      take(foldOutsideTable(table, unit), i, i + 1);
      ++i;
    }
  }
}

// Each source unit yields at most two folded units (a two-letter replacement),
// and a separator is only written for white space already read, so twice the
// source length always suffices.
qsizetype foldCapacity(QStringView text) { return text.size() * 2; }

// Folds into result, reusing its buffer when it is large enough.
void foldInto(QStringView text, bool zeroWidthAsSpace, QString& result) {
  const FoldTable& table = foldTable();
  result.resize(foldCapacity(text));
  char16_t* const begin = reinterpret_cast<char16_t*>(result.data());
  char16_t* out = begin;
  bool spacePending = false;
  forEachFolded(table, text, [&](const Folded& folded, qsizetype, qsizetype) {
    switch (folded.kind) {
      case Kind::ZeroWidthSpace:
        if (!zeroWidthAsSpace) return;
        [[fallthrough]];
      case Kind::WhiteSpace:
        if (out != begin) spacePending = true;
        return;
      case Kind::Dropped:
        return;
      case Kind::Write:
        if (spacePending) {
          *out++ = u' ';
          spacePending = false;
        }
        out[0] = folded.units[0];
        if (folded.length == 2) out[1] = folded.units[1];
        out += folded.length;
        return;
    }
  });
  result.truncate(out - begin);
}

// A long text is not worth keeping its buffer for.
constexpr qsizetype kMaxKeptBuffer = 1 << 14;

QString fold(QStringView text, bool zeroWidthAsSpace) {
  QString result;
  foldInto(text, zeroWidthAsSpace, result);
  return result;
}

bool softMatchAt(const FoldedSearchText& folded, QStringView query, qsizetype at, qsizetype& last) {
  const QString& text = folded.text;
  const qsizetype size = text.size();
  if (text.at(at).unicode() == kZeroWidthSpace) return false;
  qsizetype i = at;
  for (const QChar q : query) {
    if (q != u' ') {
      while (i < size && text.at(i).unicode() == kZeroWidthSpace) ++i;
    }
    if (i >= size) return false;
    const char16_t t = text.at(i).unicode();
    if (q == u' ' ? (t != u' ' && t != kZeroWidthSpace) : t != q.unicode()) return false;
    ++i;
  }
  last = i - 1;
  return true;
}

// A letter that folds to two ("ß" to "ss") can be met by two hits in a row;
// its source span is already covered by the first, so hits never overlap.
void addHit(QList<SearchHit>& hits, SearchHit hit) {
  if (!hits.isEmpty() && hit.start < hits.constLast().end) return;
  hits.append(hit);
}

}  // namespace

QString SearchHit::toString() const { return QStringLiteral("SearchHit(start: %1, end: %2)").arg(start).arg(end); }

QString foldForSearch(QStringView text) { return fold(text, false); }

FoldedSearchText foldForSearchWithOffsets(QStringView text) {
  const FoldTable& table = foldTable();
  const qsizetype capacity = foldCapacity(text);
  FoldedSearchText result;
  result.text.resize(capacity);
  result.starts.resize(capacity);
  result.ends.resize(capacity);
  char16_t* const textOut = reinterpret_cast<char16_t*>(result.text.data());
  int* const startsOut = result.starts.data();
  int* const endsOut = result.ends.data();
  qsizetype written = 0;

  // The pending separator: a space once any member of the run is white space,
  // U+200B while all are; its span is the first white space of the run, or the
  // run's first member when it has none.
  bool separatorPending = false;
  bool separatorIsSpace = false;
  int separatorStart = 0;
  int separatorEnd = 0;

  forEachFolded(table, text, [&](const Folded& folded, qsizetype start, qsizetype end) {
    switch (folded.kind) {
      case Kind::Dropped:
        return;
      case Kind::WhiteSpace:
      case Kind::ZeroWidthSpace: {
        if (written == 0) return;
        const bool whiteSpace = folded.kind == Kind::WhiteSpace;
        if (!separatorPending || (whiteSpace && !separatorIsSpace)) {
          separatorStart = static_cast<int>(start);
          separatorEnd = static_cast<int>(end);
        }
        separatorPending = true;
        separatorIsSpace = separatorIsSpace || whiteSpace;
        return;
      }
      case Kind::Write:
        if (separatorPending) {
          textOut[written] = separatorIsSpace ? u' ' : char16_t{kZeroWidthSpace};
          startsOut[written] = separatorStart;
          endsOut[written] = separatorEnd;
          ++written;
          separatorPending = false;
          separatorIsSpace = false;
        }
        for (int k = 0; k < folded.length; ++k) {
          textOut[written] = folded.units[k];
          startsOut[written] = static_cast<int>(start);
          endsOut[written] = static_cast<int>(end);
          ++written;
        }
        return;
    }
  });
  result.text.truncate(written);
  result.starts.resize(written);
  result.ends.resize(written);
  return result;
}

QStringList searchTerms(QStringView query) {
  const QString folded = fold(query, true);
  if (folded.isEmpty()) return {};
  return folded.split(u' ');
}

bool nameMatchesSearch(QStringView name, const QStringList& terms) {
  if (terms.isEmpty()) return true;
  // Filtering runs over whole lists on every keystroke: fold into one reused buffer.
  thread_local QString folded;
  foldInto(name, false, folded);
  bool all = true;
  for (const QString& term : terms) {
    if (!folded.contains(term)) {
      all = false;
      break;
    }
  }
  if (folded.capacity() > kMaxKeptBuffer) folded = QString();
  return all;
}

QList<SearchHit> searchMatches(QStringView text, QStringView query) {
  const QString foldedQuery = fold(query, true);
  if (foldedQuery.isEmpty() || text.isEmpty()) return {};
  const FoldedSearchText folded = foldForSearchWithOffsets(text);
  const qsizetype queryLength = foldedQuery.size();
  QList<SearchHit> hits;

  if (!folded.text.contains(QChar(kZeroWidthSpace))) {
    for (qsizetype i = folded.text.indexOf(foldedQuery); i >= 0;
         i = folded.text.indexOf(foldedQuery, i + queryLength)) {
      addHit(hits, {folded.starts.at(i), folded.ends.at(i + queryLength - 1)});
    }
    return hits;
  }

  const qsizetype size = folded.text.size();
  for (qsizetype i = 0; i < size;) {
    qsizetype last = 0;
    if (softMatchAt(folded, foldedQuery, i, last)) {
      addHit(hits, {folded.starts.at(i), folded.ends.at(last)});
      i = last + 1;
    } else {
      ++i;
    }
  }
  return hits;
}

}  // namespace talvio
