#pragma once

#include "core/widgets/tl_text_range.h"
#include "features/people/domain/person.h"

#include <QString>

#include <optional>
#include <vector>

namespace talvio {

class AppLocalizations;

// What a people hit shows for a query: the name's matches, and the second line
// (the job title, or the phone number that matched with its digits marked).
// Ranges are UTF-16 offsets of the text they belong to, end exclusive.
struct PersonSearchMatch {
  QString subtitle;
  std::vector<TlTextRange> nameHighlights;
  std::vector<TlTextRange> subtitleHighlights;

  bool operator==(const PersonSearchMatch&) const = default;

  static PersonSearchMatch of(const Person& person, const QString& query, const AppLocalizations& texts);
  // Every term of the query in the name, merged; nothing unless all terms occur.
  static std::vector<TlTextRange> nameRanges(const QString& name, const QString& query);
  // The part of the formatted phone that shows the digits, when the two line up.
  static std::optional<TlTextRange> phoneRange(const QString& phone, const QString& digits);
  // Sorted by start, overlapping and touching ranges merged.
  static std::vector<TlTextRange> merged(std::vector<TlTextRange> ranges);
};

}  // namespace talvio
