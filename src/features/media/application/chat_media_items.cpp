/*
 * Gathers a chat's photos and videos into one list and rebuilds albums from it. The provider
 * fetches page after page, newest first, and chatMediaOrder then turns the whole into oldest
 * first. The list holds one row per picture, so an album is a run of neighbouring rows with the
 * same message identity. sharedAlbumAt relies on that adjacency to put the album together again,
 * and sharedAlbumOf finds the position for it.
 */
#include "features/media/application/chat_media_items.h"

#include "core/utils/overloaded.h"
#include "features/messages/application/message_providers.h"
#include "features/messages/domain/message_repository.h"
#include "features/messages/domain/shared_kind.h"

#include <algorithm>

namespace talvio {

namespace {

// Together these bound a gathering to 50 x 50 = 2,500 rows when pages are full. A page shorter
// than the page size counts as the last, so the number must not exceed what sharedMessages returns
// for a full page.
constexpr int kChatMediaPages = 50;
constexpr int kChatMediaPageSize = 50;

// Whether `row` continues the group of `before`: the same message, by server
// id when `before` has one, else by client id.
bool chatMediaSameMessage(const Message& before, const Message& row) {
  if (before.id) return row.id == before.id;
  return before.clientId == row.clientId;
}

// The two lambdas together name the content types one by one, so a new type has to be placed in
// one of them.
std::optional<Attachment> chatMediaAttachmentOf(const MessageContent& content) {
  return content.visit(Overloaded{
      [](const OneOf<ImageContent, VideoContent, FileContent, VoiceContent> auto& c) -> std::optional<Attachment> {
        return c.attachment;
      },
      // An album's items are listed one by one, not as one attachment.
      [](const OneOf<TextContent, AlbumContent, StickerContent, LocationContent, CallLogContent, SystemContent> auto&)
          -> std::optional<Attachment> { return std::nullopt; },
  });
}

std::optional<QString> chatMediaCaptionOf(const MessageContent& content) {
  return content.visit(Overloaded{
      [](const OneOf<ImageContent, VideoContent, AlbumContent> auto& c) -> std::optional<QString> { return c.caption; },
      // A file's caption is not shown with it among the media.
      [](const OneOf<TextContent, FileContent, VoiceContent, StickerContent, LocationContent, CallLogContent,
                     SystemContent> auto&) -> std::optional<QString> { return std::nullopt; },
  });
}

}  // namespace

// Only neighbouring rows are grouped, each compared with the last row before it. Rows C, B1, B2, A
// become the groups [C], [B1, B2], [A] and come out as A, B1, B2, C; a plain reversal would turn
// the album round as well.
QList<Message> chatMediaOrder(const QList<Message>& newestFirst) {
  QList<QList<Message>> groups;
  for (const Message& row : newestFirst) {
    if (!groups.isEmpty() && chatMediaSameMessage(groups.last().last(), row)) {
      groups.last().append(row);
    } else {
      groups.append({row});
    }
  }
  QList<Message> ordered;
  for (auto it = groups.crbegin(); it != groups.crend(); ++it) ordered += *it;
  return ordered;
}

const FutureFamily<QString, QList<Message>> chatMediaItemsProvider{
    QStringLiteral("chatMediaItemsProvider"),
    [](Ref& ref, const QString& chatId) -> QCoro::Task<QList<Message>> {
      const std::shared_ptr<MessageRepository> messages = ref.watch(messageRepositoryProvider);
      // A copy kept in the coroutine, so that mounted() can be asked after each await.
      const Ref self = ref;
      QList<Message> gathered;
      std::optional<QString> cursor;
      for (int round = 0; round < kChatMediaPages; ++round) {
        auto fetching = messages->sharedMessages(chatId, SharedKind::media, cursor);
        const Result<QList<Message>> page = co_await std::move(fetching);
        if (!self.mounted()) break;
        if (!page.ok() || page.ok()->value.isEmpty()) break;
        const QList<Message>& rows = page.ok()->value;
        gathered += rows;
        if (rows.size() < kChatMediaPageSize) break;
        // The next page starts from the last row that has a server id. Without one the cursor
        // could not move and the same page would be asked for again, so gathering ends.
        const auto withId = std::find_if(rows.crbegin(), rows.crend(), [](const Message& m) { return m.id.has_value(); });
        if (withId == rows.crend()) break;
        cursor = *withId->id;
      }
      // Ordering waits until the pages are joined, so an album cut by a page border still forms
      // one group.
      co_return chatMediaOrder(gathered);
    },
    {.autoDispose = true}};

// Widens from the position in both directions while the rows share its message. In A, B1, B2, B3,
// C, position 2 gives start 1 and end 3, and the returned index is 2 - 1 = 1.
std::optional<std::pair<Message, int>> sharedAlbumAt(const QList<Message>& items, int position) {
  if (position < 0 || position >= items.size()) return std::nullopt;
  const Message& row = items[position];
  const auto belongs = [&row](const Message& other) {
    return row.id ? other.id == row.id : other.clientId == row.clientId;
  };
  int start = position;
  while (start > 0 && belongs(items[start - 1])) --start;
  int end = position;
  while (end + 1 < items.size() && belongs(items[end + 1])) ++end;
  if (start == end) return std::nullopt;
  QList<Attachment> attachments;
  for (int i = start; i <= end; ++i) {
    if (const auto attachment = chatMediaAttachmentOf(items[i].content)) attachments.append(*attachment);
  }
  const std::optional<MessageContent> content = albumContentOf(attachments, chatMediaCaptionOf(row.content));
  // Only album content is passed on; anything else albumContentOf returns counts as no album.
  if (!content || !content->as<AlbumContent>()) return std::nullopt;
  return std::make_pair(row.withContent(*content), position - start);
}

// The message alone would match the album's first row, so the attachment id decides which picture
// is meant. A message without a single attachment, such as text or a whole album, gives none.
std::optional<std::pair<Message, int>> sharedAlbumOf(const QList<Message>& items, const Message& message) {
  const std::optional<Attachment> attachment = chatMediaAttachmentOf(message.content);
  if (!attachment) return std::nullopt;
  for (int i = 0; i < items.size(); ++i) {
    const Message& row = items[i];
    const bool same = message.id ? row.id == message.id : row.clientId == message.clientId;
    if (!same) continue;
    const std::optional<Attachment> rowAttachment = chatMediaAttachmentOf(row.content);
    if (rowAttachment && rowAttachment->id == attachment->id) return sharedAlbumAt(items, i);
  }
  return std::nullopt;
}

}  // namespace talvio
