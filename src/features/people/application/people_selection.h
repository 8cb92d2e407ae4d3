#pragma once

#include "core/di/di.h"
#include "features/people/domain/people_repository.h"

#include <QList>
#include <QStringList>

namespace talvio {

// The people ticked in a picker, in the order they were chosen; one per scope
// ("newGroup", "addMembers:<chatId>").
class PeopleSelection final : public Notifier<QList<Person>> {
 public:
  explicit PeopleSelection(const QString&) {}

  QList<Person> build(Ref&) override { return {}; }

  QStringList ids() const;
  bool contains(const QString& userId) const;
  // Chosen: every entry of that id goes; else the person joins at the end.
  void toggle(const Person& person);
  // Nothing changes (and nobody hears of it) when the id is not chosen.
  void remove(const QString& userId);
};

extern const NotifierFamily<QString, PeopleSelection> peopleSelectionProvider;

// Live presence of the people the scope's search lists; rebuilt only when the
// listed ids change.
extern const StreamFamily<QString, PresenceMap> searchPresenceProvider;

}  // namespace talvio
