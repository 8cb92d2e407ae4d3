/*
 * Holds the text and matching rules behind the search rows: cutting a snippet around its first
 * match, giving hits distinct keys and picking the chats to list. The functions keep no state and
 * work on copies, so they can be called in any order.
 */
#include "features/search/domain/search_rows.h"

#include "core/utils/overloaded.h"
#include "core/utils/search/search_folding.h"

#include <QHash>

namespace talvio {

namespace {

// The one attachment a hit is about; an album's items come as hits of their own.
std::optional<QString> singleAttachmentIdOf(const MessageContent& content) {
  return content.visit(Overloaded{
      [](const OneOf<ImageContent, VideoContent, FileContent, VoiceContent> auto& c) {
        return std::optional<QString>(c.attachment.id);
      },
      [](const OneOf<TextContent, AlbumContent, StickerContent, LocationContent, CallLogContent,
                     SystemContent> auto&) { return std::optional<QString>(); },
  });
}

}  // namespace

SearchSnippet searchSnippet(const QString& text, const QList<SearchRange>& ranges) {
  QString line = text;
  // One character replaces one character, so the ranges still point at the same text.
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  if (ranges.isEmpty() || ranges.first().start <= 24) return SearchSnippet{line, ranges};
  const int first = ranges.first().start;
  SearchSnippet snippet{QString(QChar(0x2026)) + line.mid(first - 12), {}};
  // With a first match at 30 the text is cut from 18 and "…" takes index 0, so the shift is 17 and
  // the match starts at 13.
  const int shift = first - 13;
  for (const SearchRange& range : ranges) snippet.ranges.append(SearchRange{range.start - shift, range.end - shift});
  return snippet;
}

QList<SearchRange> clampedSearchRanges(const QList<SearchRange>& ranges, int length) {
  QList<SearchRange> clamped;
  int previousEnd = 0;
  for (const SearchRange& range : ranges) {
    // Ranges 2–6 and 4–8 in a text of length 7 become 2–6 and 6–7. The length must not be
    // negative, as std::clamp needs ordered bounds.
    const int start = std::clamp(range.start, previousEnd, length);
    const int end = std::clamp(range.end, start, length);
    clamped.append(SearchRange{start, end});
    previousEnd = end;
  }
  return clamped;
}

QList<std::pair<QString, MessageSearchHit>> keyedHits(const QList<MessageSearchHit>& hits) {
  QList<std::pair<QString, MessageSearchHit>> keyed;
  QSet<QString> given;
  for (const MessageSearchHit& hit : hits) {
    QString key = QStringLiteral("search.hit.") + hit.message.id.value_or(QString());
    // The first hit of a message keeps the short key; a later one adds its attachment id.
    if (given.contains(key)) {
      key += QLatin1Char('.') + singleAttachmentIdOf(hit.message.content).value_or(QStringLiteral("null"));
    }
    given.insert(key);
    keyed.append({key, hit});
  }
  return keyed;
}

QString searchChatName(const Chat& chat) {
  if (const auto* direct = chat.kind.as<DirectChatKind>()) return direct->peerName;
  return chat.kind.as<GroupChatKind>()->title;
}

QList<Chat> chatsMatching(const QList<Chat>& chats, const QString& query, const QSet<QString>& personIds) {
  const QStringList terms = searchTerms(query);
  QList<Chat> kept;
  // Without terms the loop below would accept each chat, so a blank query stops here.
  if (terms.isEmpty()) return kept;
  for (const Chat& chat : chats) {
    const QString name = foldForSearch(searchChatName(chat));
    bool all = true;
    for (const QString& term : terms) {
      if (!name.contains(term)) {
        all = false;
        break;
      }
    }
    if (!all) continue;
    if (const auto* direct = chat.kind.as<DirectChatKind>(); direct && personIds.contains(direct->peerId)) continue;
    kept.append(chat);
  }
  return kept;
}

QString searchHitIdentity(const MessageSearchHit& hit) {
  // The zero character separates the two ids, so "a" with "bc" differs from "ab" with "c".
  return hit.message.id.value_or(QString()) + QChar(0) +
         singleAttachmentIdOf(hit.message.content).value_or(QStringLiteral("\x01none"));
}

}  // namespace talvio
