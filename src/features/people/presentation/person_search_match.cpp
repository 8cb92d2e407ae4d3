/*
 * Works out which parts of a person's name or phone number to mark for a search query. The entry
 * point tries the name first and turns to the phone only if the name gives no ranges. Both
 * searches run on a normalised form of the text, folded or digits only, and map the hit back to
 * offsets in the text on screen.
 */
#include "features/people/presentation/person_search_match.h"

#include "core/domain/phone_number.h"
#include "core/utils/search/search_folding.h"
#include "features/people/domain/person_query.h"
#include "l10n/app_localizations.h"

#include <algorithm>

namespace talvio {

// After sorting, a range can only meet the last one kept. [0,3) and [3,5) touch and become [0,5);
// with [0,6) and [2,4) the max keeps the end at 6.
std::vector<TlTextRange> PersonSearchMatch::merged(std::vector<TlTextRange> ranges) {
  std::stable_sort(ranges.begin(), ranges.end(),
                   [](const TlTextRange& a, const TlTextRange& b) { return a.start < b.start; });
  std::vector<TlTextRange> result;
  for (const TlTextRange& range : ranges) {
    if (!result.empty() && result.back().end >= range.start) {
      result.back().end = std::max(result.back().end, range.end);
    } else {
      result.push_back(range);
    }
  }
  return result;
}

std::vector<TlTextRange> PersonSearchMatch::nameRanges(const QString& name, const QString& query) {
  const QStringList terms = searchTerms(query);
  if (terms.isEmpty()) return {};

  // The name folded code point by code point, each folded unit remembering
  // the code point it came from.
  QString folded;
  std::vector<int> starts;
  std::vector<int> ends;
  for (int i = 0; i < name.size();) {
    // A surrogate pair is folded as one code point of two units; a lone surrogate counts as one.
    const int width = (name.at(i).isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) ? 2 : 1;
    const QString point = name.mid(i, width);
    const char32_t code = width == 2 ? QChar::surrogateToUcs4(name.at(i), name.at(i + 1)) : name.at(i).unicode();
    const bool blank = code == 0xFEFF || (width == 1 && name.at(i).isSpace());
    const QString piece = blank ? QStringLiteral(" ") : foldForSearch(point);
    // If folding gives several units, each maps to the whole source code point, so a match never
    // marks half of one. An empty piece adds nothing, and both arrays stay as long as folded.
    for (qsizetype k = 0; k < piece.size(); ++k) {
      starts.push_back(i);
      ends.push_back(i + width);
    }
    folded += piece;
    i += width;
  }

  std::vector<TlTextRange> ranges;
  for (const QString& term : terms) {
    // Only the first occurrence of each term is marked.
    const qsizetype at = folded.indexOf(term);
    if (at < 0 || term.isEmpty()) return {};
    ranges.push_back(TlTextRange{starts[size_t(at)], ends[size_t(at + term.size() - 1)]});
  }
  return merged(std::move(ranges));
}

std::optional<TlTextRange> PersonSearchMatch::phoneRange(const QString& phone, const QString& digits) {
  if (digits.isEmpty()) return std::nullopt;
  const QString national = phoneNationalDigits(phone);
  const qsizetype index = national.indexOf(digits);
  if (index < 0) return std::nullopt;
  const QString formatted = formatPhoneNational(phone);
  std::vector<int> offsets;
  for (int i = 0; i < formatted.size(); ++i) {
    if (formatted.at(i) >= QLatin1Char('0') && formatted.at(i) <= QLatin1Char('9')) offsets.push_back(i);
  }
  // offsets[k] is the place of digit k in the formatted text, which holds only if both forms have
  // equally many digits. With 0301234 shown as "030 1234", the digits 012 start at index 2 and
  // give [2,6), the space included.
  if (qsizetype(offsets.size()) != national.size()) return std::nullopt;
  return TlTextRange{offsets[size_t(index)], offsets[size_t(index + digits.size() - 1)] + 1};
}

PersonSearchMatch PersonSearchMatch::of(const Person& person, const QString& query, const AppLocalizations& texts) {
  const QString jobTitle = person.jobTitle.trimmed();
  std::vector<TlTextRange> names = nameRanges(person.name, query);
  PersonSearchMatch match;
  if (names.empty() && personPhoneMatches(person, query)) {
    const QString phone = formatPhoneNational(person.phone);
    match.subtitle = jobTitle.isEmpty() ? phone : texts.chatListPreviewAlbumCaption(phone, jobTitle);
    // The offsets count from the start of the formatted phone, so they fit the subtitle only while
    // the caption text begins with the phone.
    if (const auto range = phoneRange(person.phone, personSearchDigits(query))) {
      match.subtitleHighlights.push_back(*range);
    }
    return match;
  }
  match.subtitle = jobTitle;
  match.nameHighlights = std::move(names);
  return match;
}

}  // namespace talvio
