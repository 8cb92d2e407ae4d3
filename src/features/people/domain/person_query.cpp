/*
 * Matches a typed query against a person by phone digits or by name, turning Khmer digits into
 * ASCII before the phone digits are extracted.
 */
#include "features/people/domain/person_query.h"

#include "core/domain/phone_number.h"
#include "core/utils/search/search_folding.h"

namespace talvio {

QString latinDigits(const QString& text) {
  QString result = text;
  // Khmer digits are single UTF-16 units, so surrogate pairs pass through untouched.
  for (auto& ch : result) {
    const char16_t unit = ch.unicode();
    // U+17E3 lies 3 above U+17E0 and becomes '3'.
    if (unit >= 0x17E0 && unit <= 0x17E9) ch = QChar(u'0' + (unit - 0x17E0));
  }
  return result;
}

QString personSearchDigits(const QString& query) { return phoneSearchDigits(latinDigits(query)); }

bool personPhoneMatches(const Person& person, const QString& query) {
  const QString digits = personSearchDigits(query);
  // Every string contains the empty one, so without this check a query without digits would match
  // everybody.
  if (digits.isEmpty()) return false;
  return phoneNationalDigits(person.phone).contains(digits);
}

bool personNameMatches(const Person& person, const QString& query) {
  return nameMatchesSearch(person.name, searchTerms(query));
}

}  // namespace talvio
