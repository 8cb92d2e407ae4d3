#pragma once

#include "features/people/domain/person.h"

#include <QList>
#include <QString>

#include <optional>

namespace talvio {

// One page of a paged people search.
struct PeopleSearchPage {
  QList<Person> people;
  // The opaque cursor of the next page; absent on the last page.
  std::optional<QString> nextCursor;

  bool operator==(const PeopleSearchPage&) const = default;
  QString toString() const;
};

}  // namespace talvio
