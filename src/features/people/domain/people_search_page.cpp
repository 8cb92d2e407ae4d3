/*
 * Renders a page as text, each person through Person::toString() and so by id alone, with "null"
 * for an absent cursor.
 */
#include "features/people/domain/people_search_page.h"

#include <QStringList>

namespace talvio {

QString PeopleSearchPage::toString() const {
  QStringList items;
  for (const auto& person : people) items << person.toString();
  return QStringLiteral("PeopleSearchPage(people: [%1], nextCursor: %2)")
      .arg(items.join(QStringLiteral(", ")), nextCursor.value_or(QStringLiteral("null")));
}

}  // namespace talvio
