#pragma once

#include "core/utils/json/json.h"
#include "features/messages/domain/message.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <set>

namespace talvio {

// A matched range in the searchable text of a hit's message, in UTF-16 code
// units: `start` inclusive, `end` exclusive.
struct TextMatch {
  qint64 start = 0;
  qint64 end = 0;

  bool operator==(const TextMatch&) const = default;
  Json toJson() const;
};

struct MessageSearchHit {
  Message message;
  QList<TextMatch> matches;
  // Built from a backend search result (the message holds only what the
  // result held), not from the local cache.
  bool isSnippet = false;

  bool operator==(const MessageSearchHit&) const = default;
  // {"message", "matches", "isSnippet"}.
  Json toJson() const;
};

// Its name is the "tab" word of a section search.
enum class MessageSearchSection { messages, media, files };
QString nameOf(MessageSearchSection section);
QString toString(MessageSearchSection section);
// The section a content is found in: texts in messages; photos, videos and
// albums in media; files in files; none for the other kinds.
std::optional<MessageSearchSection> searchSectionOf(const MessageContent& content);

struct MessageSearchPage {
  QList<MessageSearchHit> hits;
  // The next page of a single section or chat; absent on the last page.
  std::optional<QString> nextCursor;
  // Sections with further results, on a page of the all-sections search.
  std::set<MessageSearchSection> more;

  bool operator==(const MessageSearchPage&) const = default;
};

}  // namespace talvio
