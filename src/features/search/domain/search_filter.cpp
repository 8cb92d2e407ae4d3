/*
 * Turns a search filter into the fixed text used in widget keys and into the message section it
 * lists.
 */
#include "features/search/domain/search_filter.h"

namespace talvio {

QString nameOf(SearchFilter filter) {
  switch (filter) {
    case SearchFilter::all:
      return QStringLiteral("all");
    case SearchFilter::people:
      return QStringLiteral("people");
    case SearchFilter::messages:
      return QStringLiteral("messages");
    case SearchFilter::media:
      return QStringLiteral("media");
    case SearchFilter::files:
      break;
  }
  return QStringLiteral("files");
}

std::optional<MessageSearchSection> sectionOf(SearchFilter filter) {
  switch (filter) {
    case SearchFilter::messages:
      return MessageSearchSection::messages;
    case SearchFilter::media:
      return MessageSearchSection::media;
    case SearchFilter::files:
      return MessageSearchSection::files;
    // These two have no single section, so callers must handle them before using the result;
    // showFilter does so and then dereferences it.
    case SearchFilter::all:
    case SearchFilter::people:
      break;
  }
  return std::nullopt;
}

}  // namespace talvio
