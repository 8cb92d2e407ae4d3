// Times the search folding on 10 000 generated names: folding, filtering the
// list as a query is typed key by key, and finding highlight spans. Figures
// from a Debug build are several times slower than from a Release build.
#include "core/utils/search/search_folding.h"
#include "core/utils/search/search_query.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdio>

using namespace talvio;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kNames = 10000;
constexpr int kRounds = 20;

// Pairs 15 first names with 11 last names. The mix covers accents, letters such as Ø and Þ, other
// scripts, a soft hyphen, a zero-width space and an emoji outside the 16-bit range.
QStringList makeNames() {
  const QStringList first{u"Zoë"_qs,     u"Ångström"_qs, u"Anne-Sophie"_qs, u"Nguyễn"_qs, u"Łukasz"_qs,
                          u"Björn"_qs,   u"ÉMILIE"_qs,   u"Straße"_qs,      u"Mary"_qs,   u"Dvořák"_qs,
                          u"Joaquín"_qs, u"Ørjan"_qs,    u"Þórunn"_qs,      u"李"_qs,     u"Ana\u00ADstasia"_qs};
  const QStringList last{u"Smith"_qs,     u"Müller"_qs,         u"García Pérez"_qs, u"O'Brien"_qs,
                         u"Çelik"_qs,     u"ស្រុក\u200Bខ្មែរ"_qs,  u"Kowalski"_qs,     u"Thị Ngọc Ánh"_qs,
                         u"Šimunović"_qs, u"\U0001F600 Fan"_qs, u"Lefèvre"_qs};
  QStringList names;
  names.reserve(kNames);
  for (int i = 0; i < kNames; ++i) {
    // The last name moves on only after a full turn of the first names, so all 165 pairs come up
    // before one repeats. The index at the end keeps every name distinct, and two spaces separate
    // the parts: i = 17 gives first[2] and last[1], "Anne-Sophie  Müller17".
    names.append(first.at(i % first.size()) + u"  "_qs + last.at((i / first.size()) % last.size()) +
                 QString::number(i));
  }
  return names;
}

double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// totalMs covers all kRounds passes and operations counts the names handled over those passes.
// With 200 ms and 200 000 operations it prints 10 ms per pass and 1000 ns per name.
void report(const char* what, double totalMs, int operations) {
  std::printf("%9.3f ms per pass  %8.1f ns per name  %s\n", totalMs / kRounds, totalMs * 1e6 / operations, what);
}

// Results go into a volatile so that the compiler has to keep the stores and cannot drop the timed
// calls as unused work.
volatile qsizetype sink = 0;

}  // namespace

int main() {
  const QStringList names = makeNames();
  const QStringList keystrokes{u"a"_qs, u"an"_qs, u"ann"_qs, u"anne"_qs, u"anne s"_qs, u"anne sm"_qs};

  auto start = Clock::now();
  for (int round = 0; round < kRounds; ++round) {
    for (const QString& name : names) sink = sink + foldForSearch(name).size();
  }
  report("foldForSearch, 10k names", millisSince(start), kRounds * kNames);

  start = Clock::now();
  for (int round = 0; round < kRounds; ++round) {
    for (const QString& name : names) sink = sink + foldForSearchWithOffsets(name).text.size();
  }
  report("foldForSearchWithOffsets, 10k names", millisSince(start), kRounds * kNames);

  for (const QString& query : keystrokes) {
    int matched = 0;
    start = Clock::now();
    for (int round = 0; round < kRounds; ++round) {
      // The query is split once per pass, inside the timed part, and the terms are shared by all
      // names, so the per-name figure carries only a small share of that cost.
      const QStringList terms = searchTerms(query);
      // Starting again from zero each round makes the label show the matches of one pass, not of
      // all twenty.
      matched = 0;
      for (const QString& name : names) matched += nameMatchesSearch(name, terms) ? 1 : 0;
    }
    // The bytes need a named owner here, because report receives only a pointer into them.
    const QByteArray label = ("filter \"" + query + "\" (" + QString::number(matched) + " match)").toUtf8();
    report(label.constData(), millisSince(start), kRounds * kNames);
  }

  for (const QString& query : {u"anne"_qs, u"ខ្មែរ"_qs, u"e"_qs}) {
    qsizetype hits = 0;
    start = Clock::now();
    for (int round = 0; round < kRounds; ++round) {
      hits = 0;
      // Unlike the filter above, this call takes the raw query for each name, so any preparation
      // of the query is paid per name. The sum adds up result sizes, not matching names.
      for (const QString& name : names) hits += searchMatches(name, query).size();
    }
    const QByteArray label = ("searchMatches \"" + query + "\" (" + QString::number(hits) + " hits)").toUtf8();
    report(label.constData(), millisSince(start), kRounds * kNames);
  }

  start = Clock::now();
  for (int round = 0; round < kRounds; ++round) {
    // Only whether a query came back is counted; its content is not looked at.
    for (const QString& name : names) sink = sink + (backendSearchQuery(name) ? 1 : 0);
  }
  report("backendSearchQuery, 10k inputs", millisSince(start), kRounds * kNames);
  return 0;
}
