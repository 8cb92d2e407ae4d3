/*
 * Sorts message contents into the shared lists and splits albums into single entries for them.
 * isLaterAlbumItem then recognises neighbouring entries of one album by their ids.
 */
#include "features/messages/domain/shared_kind.h"

#include "core/utils/enum_names.h"

namespace talvio {

namespace {
constexpr std::array<const char*, 3> kSharedKindNames{"media", "files", "voice"};
}

QString nameOf(SharedKind kind) { return enumName(kSharedKindNames, kind); }
QString toString(SharedKind kind) { return QStringLiteral("SharedKind.") + nameOf(kind); }

std::optional<SharedKind> sharedKindOf(const MessageContent& content) {
  using Kind = std::optional<SharedKind>;
  // There is no catch-all branch, so a new content kind has to be placed here by hand.
  return content.visit(Overloaded{
      [](const OneOf<ImageContent, VideoContent, AlbumContent> auto&) { return Kind(SharedKind::media); },
      [](const FileContent&) { return Kind(SharedKind::files); },
      [](const VoiceContent&) { return Kind(SharedKind::voice); },
      [](const OneOf<TextContent, StickerContent, LocationContent, CallLogContent, SystemContent> auto&) {
        return Kind();
      },
  });
}

// A content listed nowhere gives an empty optional, which equals no kind.
bool sharedKindMatches(SharedKind kind, const MessageContent& content) { return sharedKindOf(content) == kind; }

QList<Message> sharedItemsOf(const Message& message) {
  return message.content.visit(Overloaded{
      [&](const AlbumContent& album) {
        QList<Message> items;
        for (const auto& item : album.items) {
          // An item from which no album content can be made is skipped.
          if (auto single = albumContentOf({item}, album.caption)) items.append(message.withContent(*single));
        }
        return items;
      },
      [&](const OneOf<TextContent, ImageContent, VideoContent, FileContent, VoiceContent, StickerContent,
                      LocationContent, CallLogContent, SystemContent> auto&) { return QList<Message>{message}; },
  });
}

bool isLaterAlbumItem(const QList<Message>& items, qsizetype index) {
  // The first item has nothing before it to continue.
  if (index < 1 || index >= items.size()) return false;
  const Message& item = items[index];
  const Message& previous = items[index - 1];
  if (!item.id) return item.clientId == previous.clientId;
  // With server ids A, A, B, index 1 gives true and index 2 false.
  return item.id == previous.id;
}

}  // namespace talvio
