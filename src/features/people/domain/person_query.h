#pragma once

// Whether a known person matches what was typed into a people search.

#include "features/people/domain/person.h"

#include <QString>

namespace talvio {

// The text with each Khmer digit (U+17E0..U+17E9) replaced by the ASCII digit of
// the same value; everything else unchanged.
QString latinDigits(const QString& text);

// The digits of the query to seek in national phone numbers; may be empty.
QString personSearchDigits(const QString& query);

// The query has digits and they occur, contiguously, in the national form of
// the person's phone number.
bool personPhoneMatches(const Person& person, const QString& query);

// Every folded search term of the query occurs in the folded name; a query
// without terms matches every name.
bool personNameMatches(const Person& person, const QString& query);

}  // namespace talvio
