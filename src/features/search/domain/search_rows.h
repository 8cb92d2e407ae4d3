#pragma once

#include "features/chats/domain/chat.h"
#include "features/messages/domain/message_search.h"

#include <QList>
#include <QSet>
#include <QString>

#include <utility>

namespace talvio {

// Pure rules of the global search's rows.

struct SearchRange {
  int start = 0;
  int end = 0;
  bool operator==(const SearchRange&) const = default;
};

struct SearchSnippet {
  QString text;
  QList<SearchRange> ranges;
  bool operator==(const SearchSnippet&) const = default;
};

// One line: line feeds become spaces, and a first match after index 24 is
// shown after "…" and 12 characters of context.
SearchSnippet searchSnippet(const QString& text, const QList<SearchRange>& ranges);

// Ranges clamped in order, so overlapping or backward ranges never repeat text.
QList<SearchRange> clampedSearchRanges(const QList<SearchRange>& ranges, int length);

// "search.hit.<message id>", and for a repeated key ".<attachment id>" (or ".null").
QList<std::pair<QString, MessageSearchHit>> keyedHits(const QList<MessageSearchHit>& hits);

// The peer's name of a direct chat, the title of a group.
QString searchChatName(const Chat& chat);

// The chats of the "Chats" heading: every term in the folded name, and a direct
// chat only when its peer is not listed under "People".
QList<Chat> chatsMatching(const QList<Chat>& chats, const QString& query, const QSet<QString>& personIds);

// The (message id, single attachment id) identity of a hit, for de-duplication.
QString searchHitIdentity(const MessageSearchHit& hit);

}  // namespace talvio
