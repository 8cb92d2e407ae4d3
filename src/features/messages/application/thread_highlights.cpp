/*
 * Keeps a search's marks for each chat and works out which parts of a message's text to highlight.
 * The state holds only the query; the ranges are computed from the text on each call.
 */
#include "features/messages/application/thread_highlights.h"

#include "core/utils/search/search_folding.h"

namespace talvio {

void ThreadHighlights::show(const QString& query, std::optional<QString> focused) {
  std::optional<ThreadHighlight> next;
  if (!query.trimmed().isEmpty()) next = ThreadHighlight{query, std::move(focused)};
  // Setting an equal state is skipped, so repeating a search doesn't notify listeners again.
  if (next != state()) setState(next);
}

void ThreadHighlights::clear() {
  if (state()) setState(std::nullopt);
}

const NotifierFamily<QString, ThreadHighlights> threadHighlightsProvider{QStringLiteral("threadHighlightsProvider")};

QList<TlTextRange> highlightsIn(const Message& message, const std::optional<ThreadHighlight>& highlight) {
  if (!highlight) return {};
  // Content without searchable text gets no ranges.
  const std::optional<QString> text = message.content.searchableText();
  if (!text || text->isEmpty()) return {};
  QList<TlTextRange> ranges;
  for (const SearchHit& hit : searchMatches(*text, highlight->query)) ranges.append(TlTextRange{hit.start, hit.end});
  return ranges;
}

}  // namespace talvio
