#pragma once

#include "features/messages/domain/message_search.h"

#include <QString>

#include <array>
#include <optional>

namespace talvio {

// The chips of the global search, in this order.
enum class SearchFilter { all, people, messages, media, files };

inline constexpr std::array<SearchFilter, 5> kSearchFilters{SearchFilter::all, SearchFilter::people,
                                                            SearchFilter::messages, SearchFilter::media,
                                                            SearchFilter::files};

QString nameOf(SearchFilter filter);
// The message section of the same name; none for all and people.
std::optional<MessageSearchSection> sectionOf(SearchFilter filter);

}  // namespace talvio
