/*
 * Turns the server's search answers into pages of hits. Every hit is built by snippetHit(), which
 * makes a Message from the few fields the answer carries and marks where the query matches its
 * text. The answer that spans all sections goes through searchHitsFromAll(), which drops
 * duplicates and sorts; pages of one section or one chat keep the server's order and pass on its
 * cursor. The functions share no state.
 */
#include "features/messages/data/search_mappers.h"

#include "core/utils/search/search_folding.h"
#include "features/messages/data/attachment_mappers.h"
#include "features/messages/data/message_mappers.h"

#include <algorithm>
#include <set>

namespace talvio {

MessageSearchHit snippetHit(const QString& chatId, const MessageContent& content, const QString& messageId,
                            const QString& query, const QString& senderId, const std::optional<QDateTime>& createdAt,
                            const std::optional<qint64>& seq) {
  Message message;
  // The id is derived from the server's, "m1" giving "srv-m1", so the same message has the same
  // clientId in each search.
  message.clientId = clientIdForServerMessage(messageId);
  message.chatId = chatId;
  message.senderId = senderId;
  // sentAt must hold something because searchHitsFromAll() sorts by it, so messageEpoch() stands
  // in for a missing time.
  message.sentAt = createdAt.value_or(messageEpoch());
  message.status = MessageStatus::sent;
  message.content = content;
  message.id = messageId;
  message.seq = seq;
  QList<TextMatch> matches;
  // Content without searchable text is matched as an empty string. The ranges are found in
  // searchableText(), so they have to be applied to that same text.
  const QString text = content.searchableText().value_or(QString());
  for (const SearchHit& hit : searchMatches(text, query)) matches.append(TextMatch{hit.start, hit.end});
  return MessageSearchHit{message, matches, true};
}

MessageSearchHit searchHitFromMessage(const SearchMessageDto& item, const QString& query) {
  return snippetHit(item.chat.id, TextContent{item.snippet}, item.messageId, query,
                    item.sender ? item.sender->id : QString(), item.createdAt, item.seq);
}

std::optional<MessageSearchHit> searchHitFromMedia(const SearchMediaDto& item, const QString& query) {
  const Attachment attachment = attachmentFromMedia(item.media);
  std::optional<MessageContent> content;
  switch (item.media.kind) {
    case MediaKindDto::image:
      content = ImageContent{attachment, attachment.fileName};
      break;
    case MediaKindDto::video:
      content = VideoContent{attachment, attachment.fileName};
      break;
    case MediaKindDto::file:
      content = FileContent{attachment, std::nullopt};
      break;
    case MediaKindDto::audio:
    case MediaKindDto::unknown:
      return std::nullopt;
  }
  // Each case above fills content or returns, which the dereference relies on; a new media kind
  // needs a case of its own.
  return snippetHit(item.chat.id, *content, item.messageId, query, QString(), item.createdAt, item.seq);
}

QList<MessageSearchHit> searchHitsFromAll(const SearchAllResponseDto& answer, const QString& query) {
  QList<MessageSearchHit> hits;
  // Text hits are keyed by message id alone, media hits by message id and media id. A message with
  // two photos can so give two hits, while a photo listed twice gives one.
  std::set<std::pair<QString, QString>> keys;
  QSet<QString> textIds;
  if (answer.messages) {
    for (const SearchMessageDto& item : answer.messages->items) {
      if (!keys.insert({item.messageId, QString()}).second) continue;
      textIds.insert(item.messageId);
      hits.append(searchHitFromMessage(item, query));
    }
  }
  QList<SearchMediaDto> media;
  if (answer.media) media += answer.media->items;
  if (answer.files) media += answer.files->items;
  for (const SearchMediaDto& item : media) {
    // A message already found by its text has its hit, so its media add none.
    if (textIds.contains(item.messageId)) continue;
    auto hit = searchHitFromMedia(item, query);
    if (!hit) continue;
    // A medium present under both media and files is kept from the media list, which was appended
    // first.
    if (!keys.insert({item.messageId, QStringLiteral("media:") + item.media.id}).second) continue;
    hits.append(*hit);
  }
  // Stable, so that hits with equal times stay in the order they were added, text before media.
  std::stable_sort(hits.begin(), hits.end(), [](const MessageSearchHit& a, const MessageSearchHit& b) {
    return a.message.sentAt > b.message.sentAt;
  });
  return hits;
}

MessageSearchPage searchPageFromAll(const SearchAllResponseDto& answer, const QString& query) {
  MessageSearchPage page;
  page.hits = searchHitsFromAll(answer, query);
  // This page only tells which sections have more to fetch; nextCursor is left unset, and the
  // pages of a single section carry it.
  if (answer.messages && answer.messages->hasMore) page.more.insert(MessageSearchSection::messages);
  if (answer.media && answer.media->hasMore) page.more.insert(MessageSearchSection::media);
  if (answer.files && answer.files->hasMore) page.more.insert(MessageSearchSection::files);
  return page;
}

MessageSearchPage searchPageFromSection(MessageSearchSection section, const Json& answer, const QString& query) {
  MessageSearchPage page;
  if (section == MessageSearchSection::messages) {
    const SearchMessagesPageDto read = readSearchMessagesPage(answer);
    for (const SearchMessageDto& item : read.data) page.hits.append(searchHitFromMessage(item, query));
    page.nextCursor = read.nextCursor;
    return page;
  }
  const SearchMediaPageDto read = readSearchMediaPage(answer);
  for (const SearchMediaDto& item : read.data) {
    auto hit = searchHitFromMedia(item, query);
    // Hits whose content belongs to another section are dropped. The page can thus hold fewer hits
    // than the answer, even none, while nextCursor still leads to further ones.
    if (hit && searchSectionOf(hit->message.content) == section) page.hits.append(*hit);
  }
  page.nextCursor = read.nextCursor;
  return page;
}

MessageSearchPage searchPageFromChat(const QString& chatId, const SearchInChatPageDto& read, const QString& query) {
  MessageSearchPage page;
  for (const SearchInChatItemDto& item : read.data) {
    page.hits.append(snippetHit(chatId, TextContent{item.snippet}, item.messageId, query,
                                item.senderId.value_or(QString()), item.createdAt, item.seq));
  }
  page.nextCursor = read.nextCursor;
  return page;
}

}  // namespace talvio
