/*
 * Turns raw search box input into the text sent to the backend: searchQueryText trims it and
 * strips one leading at sign, and backendSearchQuery then applies the length limits to that
 * result.
 */
#include "core/utils/search/search_query.h"

#include "core/utils/search/search_characters.h"

#include <QChar>

namespace talvio {

using search_detail::isSearchWhiteSpace;

QString searchQueryText(QStringView input) {
  qsizetype begin = 0;
  qsizetype end = input.size();
  while (begin < end && isSearchWhiteSpace(input.at(begin).unicode())) ++begin;
  while (end > begin && isSearchWhiteSpace(input.at(end - 1).unicode())) --end;
  if (begin < end && input.at(begin) == u'@') {
    ++begin;
    while (begin < end && isSearchWhiteSpace(input.at(begin).unicode())) ++begin;
  }
  return input.sliced(begin, end - begin).toString();
}

std::optional<QString> backendSearchQuery(QStringView input) {
  QString query = searchQueryText(input);
  if (query.size() > kBackendSearchQueryMaxLength) {
    // Never send half of a surrogate pair.
    const bool splitsPair = query.at(kBackendSearchQueryMaxLength - 1).isHighSurrogate();
    // With a high surrogate at index 99 the cut falls at 99 units, otherwise at 100.
    query.truncate(splitsPair ? kBackendSearchQueryMaxLength - 1 : kBackendSearchQueryMaxLength);
  }
  // Measured after the trimming, so "@a" leaves one unit and yields nothing.
  if (query.size() < kBackendSearchQueryMinLength) return std::nullopt;
  return query;
}

}  // namespace talvio
