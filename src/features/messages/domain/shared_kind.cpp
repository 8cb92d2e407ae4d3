#include "features/messages/domain/shared_kind.h"

#include "core/utils/enum_names.h"

namespace talvio {

namespace {
constexpr std::array<const char*, 3> kSharedKindNames{"media", "files", "voice"};
}

QString nameOf(SharedKind kind) { return enumName(kSharedKindNames, kind); }
QString toString(SharedKind kind) { return QStringLiteral("SharedKind.") + nameOf(kind); }

bool sharedKindMatches(SharedKind kind, const MessageContent& content) {
  switch (kind) {
    case SharedKind::voice:
      return content.is<VoiceContent>();
    case SharedKind::files:
      return content.is<FileContent>();
    case SharedKind::media:
      return content.is<ImageContent>() || content.is<VideoContent>() || content.is<AlbumContent>();
  }
  return false;
}

QList<Message> sharedItemsOf(const Message& message) {
  const auto* album = message.content.as<AlbumContent>();
  if (!album) return {message};
  QList<Message> items;
  for (const auto& item : album->items) {
    if (auto single = albumContentOf({item}, album->caption)) items.append(message.withContent(*single));
  }
  return items;
}

bool isLaterAlbumItem(const QList<Message>& items, qsizetype index) {
  if (index < 1 || index >= items.size()) return false;
  const Message& item = items[index];
  const Message& previous = items[index - 1];
  if (!item.id) return item.clientId == previous.clientId;
  return item.id == previous.id;
}

}  // namespace talvio
