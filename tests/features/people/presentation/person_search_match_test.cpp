/*
 * Checks how a search query is matched against a person and which stretches of the shown text are
 * marked. Ranges run from a start up to, but not including, an end. The second test changes one
 * person step by step, so its order matters.
 */
#include "features/people/presentation/person_search_match.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using Ranges = std::vector<TlTextRange>;

TEST(PersonSearchMatch, NameRangesNeedEveryTermAndMerge) {
  struct Case {
    QString name;
    QString query;
    Ranges ranges;
  };
  // One character but two UTF-16 units, so in the case that puts it before "Ann" the name's match
  // runs from 2 to 5.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  // Terms may come in any order: "dara so" marks 0 to 2 for "so" and 4 to 8 for "dara". One term
  // without a match, like "xyz", empties the whole result.
  const Case cases[] = {
      {"Sok Dara", "dara so", {{0, 2}, {4, 8}}},      {"Sok Dara", "dara xyz", {}},     {"abcd", "ab abc", {{0, 3}}},
      {QString::fromUtf8("Élodie"), "elo", {{0, 3}}}, {emoji + "Ann", "ann", {{2, 5}}}, {"Sok Dara", "", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PersonSearchMatch::nameRanges(c.name, c.query), c.ranges)
        << c.name.toStdString() << " / " << c.query.toStdString();
  }
  // Input need not be sorted, and ranges that touch are joined: 0 to 2 and 2 to 3 become 0 to 3.
  EXPECT_EQ(PersonSearchMatch::merged({{5, 6}, {0, 2}, {2, 3}}), (Ranges{{0, 3}, {5, 6}}));
}

TEST(PersonSearchMatch, APhoneHitShowsTheFormattedNumberWithItsDigitsMarked) {
  const AppLocalizations& texts = AppLocalizations::english();
  Person person{"u1", "Sok Dara", "+85512345678", "", std::nullopt, AccountStatus::active};
  const PersonSearchMatch byPhone = PersonSearchMatch::of(person, QStringLiteral("012 34"), texts);
  EXPECT_EQ(byPhone.subtitle, QStringLiteral("012 345 678"));
  // The mark covers the blank in "012 34" too, hence six places.
  EXPECT_EQ(byPhone.subtitleHighlights, (Ranges{{0, 6}}));
  EXPECT_TRUE(byPhone.nameHighlights.empty());

  person.jobTitle = QStringLiteral(" Nurse ");
  const PersonSearchMatch withTitle = PersonSearchMatch::of(person, QStringLiteral("012 34"), texts);
  EXPECT_EQ(withTitle.subtitle, QString::fromUtf8("012 345 678 · Nurse"));
  EXPECT_EQ(withTitle.subtitleHighlights, (Ranges{{0, 6}}));

  // Name and phone both match: the name wins and the job title stays.
  person.name = QStringLiteral("Dara 012");
  const PersonSearchMatch both = PersonSearchMatch::of(person, QStringLiteral("012"), texts);
  EXPECT_EQ(both.subtitle, QStringLiteral("Nurse"));
  EXPECT_EQ(both.nameHighlights, (Ranges{{5, 8}}));
  EXPECT_EQ(PersonSearchMatch::of(person, QString(), texts), (PersonSearchMatch{"Nurse", {}, {}}));

  // A number stored with blanks still lines up.
  EXPECT_EQ(PersonSearchMatch::phoneRange(QStringLiteral("+855 12 345 678"), QStringLiteral("345")),
            (TlTextRange{5, 8}));
}

}  // namespace
}  // namespace talvio
