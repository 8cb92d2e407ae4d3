#include "features/search/domain/global_message_results.h"

namespace talvio {

bool GlobalMessageResults::belongsTo(const MessageContent& content, MessageSearchSection section) {
  switch (section) {
    case MessageSearchSection::messages:
      return content.is<TextContent>();
    case MessageSearchSection::media:
      return content.is<ImageContent>() || content.is<VideoContent>() || content.is<AlbumContent>();
    case MessageSearchSection::files:
      return content.is<FileContent>();
  }
  return false;
}

QList<MessageSearchHit> GlobalMessageResults::of(MessageSearchSection section) const {
  QList<MessageSearchHit> kept;
  for (const MessageSearchHit& hit : hits) {
    if (belongsTo(hit.message.content, section)) kept.append(hit);
  }
  return kept;
}

}  // namespace talvio
