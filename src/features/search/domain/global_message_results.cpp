/*
 * Narrows a mixed list of message hits to one section, asking searchSectionOf about each hit's
 * content and keeping the hits in their order.
 */
#include "features/search/domain/global_message_results.h"

namespace talvio {

bool GlobalMessageResults::belongsTo(const MessageContent& content, MessageSearchSection section) {
  return searchSectionOf(content) == section;
}

QList<MessageSearchHit> GlobalMessageResults::of(MessageSearchSection section) const {
  QList<MessageSearchHit> kept;
  for (const MessageSearchHit& hit : hits) {
    if (belongsTo(hit.message.content, section)) kept.append(hit);
  }
  return kept;
}

}  // namespace talvio
