#pragma once

// Instants as the application writes and reads them in JSON.

#include <QDateTime>
#include <QString>

#include <optional>

namespace talvio {

// An ISO 8601 date or date-time: a four- to six-digit year (optionally signed),
// month and day with or without "-", then optionally "T" or a blank and the
// hour, optional minutes and seconds (with or without ":") and a fraction after
// "." or ","; optionally a zone ("Z" in either case, or a sign with hours and
// optional minutes). With a zone the result is that instant held as UTC;
// without one it is held as local time. Nothing when the text does not parse.
std::optional<QDateTime> parseIsoInstant(const QString& text);

// "2024-05-01T10:20:30.000Z": three fraction digits, "Z" for a UTC instant and
// no zone designator for a local one. An invalid time gives the empty text.
QString formatIsoInstant(const QDateTime& time);

// The same point in time, held the same way (UTC or local).
bool sameInstant(const QDateTime& a, const QDateTime& b);
bool sameInstant(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b);

}  // namespace talvio
