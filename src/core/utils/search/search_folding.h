#pragma once

// One folding for every local search: lower case, Latin accents removed,
// invisible characters dropped, white space collapsed. Scripts written without
// spaces mark word boundaries with U+200B; matching treats it as a soft boundary.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <functional>

namespace talvio {

// A hit in a source text: UTF-16 offsets, start inclusive, end exclusive.
struct SearchHit {
  int start = 0;
  int end = 0;

  bool operator==(const SearchHit&) const = default;
  // "SearchHit(start: 3, end: 7)"
  QString toString() const;
};

inline std::size_t qHash(const SearchHit& hit, std::size_t seed = 0) { return qHashMulti(seed, hit.start, hit.end); }

// The folded text with, for each of its UTF-16 units, the span of the source
// text it came from. Word boundaries marked with U+200B stay in the text
// (as U+200B) so that matching can treat them softly.
struct FoldedSearchText {
  QString text;
  QList<int> starts;
  QList<int> ends;

  bool operator==(const FoldedSearchText&) const = default;
};

// Lower-cases, drops accents and invisible characters (U+200B included) and
// collapses white space to single inner spaces.
QString foldForSearch(QStringView text);

// The fold that keeps, per folded unit, its source span; U+200B survives as a
// separator when no white space is next to it.
FoldedSearchText foldForSearchWithOffsets(QStringView text);

// The folded query split into terms; empty when the query folds to nothing.
// U+200B counts as a space here.
QStringList searchTerms(QStringView query);

// True when terms is empty or every term occurs in the folded name.
bool nameMatchesSearch(QStringView name, const QStringList& terms);

// Every non-overlapping hit of the folded query in the text, in order, as
// spans of the source text.
QList<SearchHit> searchMatches(QStringView text, QStringView query);

}  // namespace talvio

template <>
struct std::hash<talvio::SearchHit> {
  std::size_t operator()(const talvio::SearchHit& hit) const noexcept { return talvio::qHash(hit); }
};
