/*
 * Checks how text is folded for search and how hits are mapped back to the original. foldForSearch
 * gives a lower-case form without the accents it knows, and foldForSearchWithOffsets adds the
 * source span of each folded unit. searchMatches reports hits as spans of the unfolded text, while
 * nameMatchesSearch looks for the terms that searchTerms splits from a query. U+200B is the point
 * where they differ: the plain fold drops it, but the offset fold can keep it as a word boundary.
 */
#include "core/utils/search/search_folding.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <unordered_set>

namespace talvio {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// SearchHit, outside the file-local one. Without it a failure would not print the hit through
// toString().
void PrintTo(const SearchHit& hit, std::ostream* os) { *os << hit.toString().toStdString(); }

namespace TALVIO_FILE_LOCAL {

// Readable failure output for folded texts with invisible characters.
std::string escaped(const QString& text) {
  std::string out;
  for (const QChar c : text) {
    if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
      out += static_cast<char>(c.unicode());
    } else {
      out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toStdString();
    }
  }
  return out;
}

QString fromCodePoint(char32_t c) { return QString::fromUcs4(&c, 1); }

struct FoldCase {
  const char* what;
  QString input;
  QString folded;
};

TEST(FoldForSearch, FoldsCaseAccentsInvisiblesAndWhiteSpace) {
  const QString unpaired = QString(QChar(0xD800)) + QStringLiteral("A");
  const FoldCase cases[] = {
      {"empty", u""_qs, u""_qs},
      {"outer and inner white space, ligature", u"  Ĉafé  Œuvre\u00A0"_qs, u"cafe oeuvre"_qs},
      {"sharp s", u"Straße"_qs, u"strasse"_qs},
      {"capital I with dot above", u"İ"_qs, u"i"_qs},
      {"ae, thorn, dotless i", u"ÆSIR Þór ılık"_qs, u"aesir thor ilik"_qs},
      {"Vietnamese stacked accents", u"Nguyễn Thị Ngọc Ánh"_qs, u"nguyen thi ngoc anh"_qs},
      {"soft hyphen inside a word", u"co\u00ADoperate"_qs, u"cooperate"_qs},
      {"zero-width joiner and non-joiner", u"co\u200Doper\u200Cate"_qs, u"cooperate"_qs},
      {"word joiner and byte order mark", u"\uFEFFco\u2060operate"_qs, u"cooperate"_qs},
      {"decomposed accent", u"Cafe\u0301"_qs, u"cafe"_qs},
      {"zero-width space is dropped", u"ab\u200Bcd"_qs, u"abcd"_qs},
      {"dropped characters inside a white-space run", u"a \u200B\u00AD\t b"_qs, u"a b"_qs},
      {"every white-space member", u"\u3000\t\r\nx\u2000\u200Ay\u00A0 "_qs, u"x y"_qs},
      {"only invisibles and white space", u" \u200B\u00AD\u3000"_qs, u""_qs},
      {"letters outside the table stay", u"ΆΛΦΑ ﬁ ǹ"_qs, u"άλφα ﬁ ǹ"_qs},
      {"supplementary-plane capital", u"\U00010400x"_qs, u"\U00010428x"_qs},
      {"unpaired surrogate stays", unpaired, QString(QChar(0xD800)) + QStringLiteral("a")},
  };
  for (const FoldCase& c : cases) {
    EXPECT_EQ(escaped(foldForSearch(c.input)), escaped(c.folded)) << c.what;
  }
}

// Folding lower-cases code point by code point; that must agree with lowering
// the whole text at once, for every code point there is.
TEST(FoldForSearch, LowersEveryCodePointAsWholeTextLoweringDoes) {
  int mismatches = 0;
  for (char32_t c = 0; c < 0x110000; ++c) {
    // Surrogates are not characters by themselves; the table above covers an unpaired one.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const QString text = fromCodePoint(c);
    // The right-hand side runs for mismatches alone: it counts each of them but reports just the
    // first four, so a broad failure does not flood the output.
    if (foldForSearch(text) != foldForSearch(text.toLower()) && ++mismatches < 5) {
      ADD_FAILURE() << "code point " << std::hex << static_cast<unsigned>(c);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Both folds must give the same text wherever no zero-width space is involved.
TEST(FoldForSearchWithOffsets, GivesThePlainFoldForEveryCodePoint) {
  int mismatches = 0;
  for (char32_t c = 0; c < 0x110000; ++c) {
    // U+200B is left out because the plain fold removes it while the offset fold keeps it as a
    // boundary between letters.
    if ((c >= 0xD800 && c <= 0xDFFF) || c == 0x200B) continue;
    // Letters on both sides and white space at the ends put the code point inside a word, so a
    // wrongly dropped or added space shows up.
    const QString text = QStringLiteral(" A") + fromCodePoint(c) + QStringLiteral("b ");
    const FoldedSearchText folded = foldForSearchWithOffsets(text);
    if (folded.text != foldForSearch(text) && ++mismatches < 5) {
      ADD_FAILURE() << "code point " << std::hex << static_cast<unsigned>(c);
    }
    // Each UTF-16 unit of the folded text needs one start and one end, or positions in it could
    // not be mapped back.
    ASSERT_EQ(folded.starts.size(), folded.text.size());
    ASSERT_EQ(folded.ends.size(), folded.text.size());
  }
  EXPECT_EQ(mismatches, 0);
}

struct OffsetCase {
  const char* what;
  QString input;
  QString folded;
  QList<int> starts;
  QList<int> ends;
};

TEST(FoldForSearchWithOffsets, MapsEveryFoldedUnitToItsSourceSpan) {
  const OffsetCase cases[] = {
      {"accented letters keep their own unit", u"Café"_qs, u"cafe"_qs, {0, 1, 2, 3}, {1, 2, 3, 4}},
      {"a two-letter replacement shares one span", u"Aß"_qs, u"ass"_qs, {0, 1, 1}, {1, 2, 2}},
      {"surrogate pairs span two units",
       u"\U0001F600x\U00010400"_qs,
       u"\U0001F600x\U00010428"_qs,
       {0, 0, 2, 3, 3},
       {2, 2, 3, 5, 5}},
      {"decomposed accent and leading white space", u" e\u0301x"_qs, u"ex"_qs, {1, 3}, {2, 4}},
      {"white-space run maps to its first member", u"a \t b"_qs, u"a b"_qs, {0, 1, 4}, {1, 2, 5}},
      {"zero-width spaces alone stay a boundary",
       u"ab\u200B\u200Bcd"_qs,
       u"ab\u200Bcd"_qs,
       {0, 1, 2, 4, 5},
       {1, 2, 3, 5, 6}},
      {"a run begun by U+200B maps to its first white space",
       u"ab\u200B \u200Bcd"_qs,
       u"ab cd"_qs,
       {0, 1, 3, 5, 6},
       {1, 2, 4, 6, 7}},
      {"boundaries at both ends vanish", u"\u200B ab\u200B "_qs, u"ab"_qs, {2, 3}, {3, 4}},
  };
  for (const OffsetCase& c : cases) {
    const FoldedSearchText folded = foldForSearchWithOffsets(c.input);
    EXPECT_EQ(escaped(folded.text), escaped(c.folded)) << c.what;
    EXPECT_EQ(folded.starts, c.starts) << c.what;
    EXPECT_EQ(folded.ends, c.ends) << c.what;
  }
}

TEST(SearchTerms, SplitsTheFoldedQuery) {
  EXPECT_EQ(searchTerms(u""), QStringList{});
  // White space or zero-width spaces alone give an empty list, not a list with an empty term.
  EXPECT_EQ(searchTerms(u"   \t\u3000"), QStringList{});
  EXPECT_EQ(searchTerms(u"\u200B\u200B"), QStringList{});
  EXPECT_EQ(searchTerms(u"  Ĉafé   ŒUVRE "), (QStringList{u"cafe"_qs, u"oeuvre"_qs}));
  // A zero-width space separates terms here, where the plain fold would join them.
  EXPECT_EQ(searchTerms(u"ab\u200Bcd"), (QStringList{u"ab"_qs, u"cd"_qs}));
}

struct NameCase {
  const char* name;
  const char* query;
  bool matches;
};

// A name matches if it contains each term, in whatever order and also inside a word, as "hele" in
// "Marie-Hélène". With no terms there is nothing to fail, so an empty query matches.
TEST(NameMatchesSearch, RequiresEveryTermSomewhereInTheFoldedName) {
  const NameCase cases[] = {
      {"Anyone", "", true},
      {"Anyone", "  ", true},
      {"Zoë Ångström", "zoe ang", true},
      {"Zoë Ångström", "ANG zo", true},
      {"Marie-Hélène", "hele", true},
      {"Zoë Ångström", "zoe x", false},
      {"Zoë", "zoe  ström", false},
      {"Straße", "strasse", true},
      {"Mc\u00ADKay", "mckay", true},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(nameMatchesSearch(QString::fromUtf8(c.name), searchTerms(QString::fromUtf8(c.query))), c.matches)
        << c.name << " / " << c.query;
  }
}

// Hits are half-open ranges in UTF-16 units of the unfolded text, in the order they occur.
struct MatchCase {
  const char* what;
  QString text;
  QString query;
  QList<SearchHit> hits;
};

// For "n d" in "Jean  \t Dupont", n is at 3, the white-space run covers 4 to 7 and D is at 8, so
// the hit is 3 to 9. In "Maß" both folded s letters come from unit 2; the second would repeat the
// span 2 to 3 and is not reported. In "aaaaa" the search resumes after a hit, which leaves the
// fifth a unmatched.
TEST(SearchMatches, FindsHitsAsSourceSpans) {
  const MatchCase cases[] = {
      {"accents and case", u"Un Café, un café"_qs, u"cafe"_qs, {{3, 7}, {12, 16}}},
      {"accented query", u"Un Café, un café"_qs, u"CAFÉ"_qs, {{3, 7}, {12, 16}}},
      {"hits do not overlap", u"aaaaa"_qs, u"aa"_qs, {{0, 2}, {2, 4}}},
      {"multiple words across collapsed white space", u"Jean  \t Dupont"_qs, u"n d"_qs, {{3, 9}}},
      {"after a surrogate pair", u"\U0001F600 Café"_qs, u"cafe"_qs, {{3, 7}}},
      {"decomposed accent", u"Cafe\u0301 noir"_qs, u"café noir"_qs, {{0, 10}}},
      {"expansion letter met twice is one hit", u"Maß"_qs, u"s"_qs, {{2, 3}}},
      {"query inside an expansion", u"Straße"_qs, u"ss"_qs, {{4, 5}}},
      {"no hit", u"Un Café"_qs, u"the"_qs, {}},
      {"empty query", u"Un Café"_qs, u""_qs, {}},
      {"white-space query", u"Un Café"_qs, u" \t\u200B"_qs, {}},
      {"empty text", u""_qs, u"cafe"_qs, {}},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(searchMatches(c.text, c.query), c.hits) << c.what;
  }
}

// A query may skip a boundary or meet it with a space: "cd" and "c d" both run from c at 2, over
// the boundary at 3, to d at 4, giving 2 to 5. "b c" finds nothing because b and c are direct
// neighbours. Repeated hits for "ba" start at the b at 1 and the b at 4, each crossing one
// boundary.
TEST(SearchMatches, TreatsZeroWidthSpaceAsASoftBoundary) {
  const QString text = u"abc\u200Bdef\u200Bghi"_qs;  // 0-2 abc, 3 ZWSP, 4-6 def, 7 ZWSP, 8-10 ghi
  const MatchCase cases[] = {
      {"across a boundary without a space", text, u"cd"_qs, {{2, 5}}},
      {"a space matches the boundary", text, u"c d"_qs, {{2, 5}}},
      {"a zero-width space in the query is a space", text, u"c\u200Bd"_qs, {{2, 5}}},
      {"a hit never starts on the boundary", text, u"def"_qs, {{4, 7}}},
      {"all words", text, u"abcdefghi"_qs, {{0, 11}}},
      {"all words with spaces", text, u"abc def ghi"_qs, {{0, 11}}},
      {"a space must meet a boundary", text, u"b c"_qs, {}},
      {"real spaces still match spaces", u"ab\u200Bcd ef"_qs, u"d e"_qs, {{4, 7}}},
      {"repeated hits", u"ab\u200Bab\u200Bab"_qs, u"ba"_qs, {{1, 4}, {4, 7}}},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(searchMatches(c.text, c.query), c.hits) << c.what;
  }
}

TEST(SearchHit, HasValueSemanticsAndATextForm) {
  EXPECT_EQ((SearchHit{3, 7}).toString(), u"SearchHit(start: 3, end: 7)"_qs);
  // Equal hits collapse into one, while {7, 3} stays separate because start and end are not
  // interchangeable.
  const std::unordered_set<SearchHit> set{{3, 7}, {3, 7}, {7, 3}};
  EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace talvio
