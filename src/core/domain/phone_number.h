#pragma once

// Phone numbers are Cambodian mobile numbers. They are stored and sent as "+855"
// followed by 8 or 9 national digits, and shown in the national form with a
// leading "0". The phone field shows "+855" itself and holds only the national
// digits.

#include <QString>

#include <optional>

namespace talvio {

// The stored form of what the user typed ("012 345 678", "+855 12-345-678",
// "00855…", "12345678"), or nothing when it is not a valid number; numbers of
// other countries are not valid.
std::optional<QString> normalisePhone(const QString& text);

// "0" + the rest for a text that starts with "+855"; otherwise the text's ASCII
// digits alone.
QString phoneNationalDigits(const QString& text);

// The digits to look for in phone numbers when searching people: the national
// digits of a valid number, the digits of a partly typed national or
// international number with "855" turned into a leading "0".
QString phoneSearchDigits(const QString& query);

// The national display form of a stored number, "012 345 678" (grouped 3, 3 and
// the rest when it has 9 or 10 characters); a text that does not start with
// "+855" is returned unchanged.
QString formatPhoneNational(const QString& text);

// The phone field's text for a stored number ("12 345 678"), or the empty text
// when the value is not "+855" followed by digits only.
QString phoneFieldText(const QString& phone);

// 8 or 9 digits grouped 2, 3 and the rest ("12 345 678"); other lengths unchanged.
QString groupPhoneFieldDigits(const QString& digits);

}  // namespace talvio
