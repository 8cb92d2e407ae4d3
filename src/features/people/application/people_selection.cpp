/*
 * Keeps the people chosen in a picker and follows the presence of those its search lists.
 * Selection changes work on a copy of the list and publish it with setState(), while the presence
 * stream depends on the listed ids alone.
 */
#include "features/people/application/people_selection.h"

#include "features/people/application/people_providers.h"
#include "features/people/application/people_search.h"

#include <algorithm>

namespace talvio {

QStringList PeopleSelection::ids() const {
  QStringList ids;
  for (const Person& person : state()) ids.append(person.id);
  return ids;
}

// Only the id counts, so a person whose name has changed since is still found as chosen.
bool PeopleSelection::contains(const QString& userId) const {
  const QList<Person> chosen = state();
  return std::any_of(chosen.begin(), chosen.end(), [&](const Person& p) { return p.id == userId; });
}

void PeopleSelection::toggle(const Person& person) {
  QList<Person> next = state();
  if (contains(person.id)) {
    next.removeIf([&](const Person& p) { return p.id == person.id; });
  } else {
    next.append(person);
  }
  setState(next);
}

void PeopleSelection::remove(const QString& userId) {
  if (!contains(userId)) return;
  QList<Person> next = state();
  next.removeIf([&](const Person& p) { return p.id == userId; });
  setState(next);
}

const NotifierFamily<QString, PeopleSelection> peopleSelectionProvider{QStringLiteral("peopleSelectionProvider"),
                                                                       {.autoDispose = true}};

const StreamFamily<QString, PresenceMap> searchPresenceProvider{
    QStringLiteral("searchPresenceProvider"),
    [](Ref& ref, const QString& scope) -> Stream<PresenceMap> {
      // The ids are joined into one string because the search state has no equality to compare by.
      // People u1 and u2 give "u1\nu2", and a new state with the same ids in the same order leaves
      // the stream alone.
      const QString joined = ref.watch(peopleSearchProvider(scope).select([](const PeopleSearchState& state) {
        QStringList ids;
        for (const Person& person : state.people()) ids.append(person.id);
        return ids.join(QLatin1Char('\n'));
      }));
      // Without SkipEmptyParts an empty string would split into one empty id, and the check below
      // would miss it.
      const QStringList ids = joined.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
      if (ids.isEmpty()) return Stream<PresenceMap>::of({PresenceMap{}});
      return ref.watch(peopleRepositoryProvider)->watchPresence(ids);
    },
    {.autoDispose = true}};

}  // namespace talvio
