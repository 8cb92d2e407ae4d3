#pragma once

#include "features/messages/domain/message.h"

#include <QCache>
#include <QString>

namespace talvio {

// The messages decoded most recently on this thread, by their payload text.
// A payload always decodes to the same message, so an entry is never stale.
// Reads that come back to the same rows (a chat's newest rows re-read on each
// change, a search typed letter by letter, paging back and forth) then decode
// only what is new. Each store's worker thread has its own, gone with it.
class DecodedMessages {
 public:
  static constexpr int capacity = 2000;

  static DecodedMessages& forThisThread();

  // Throws when the payload is unreadable; nothing is kept then.
  Message decode(const QString& payload);

 private:
  DecodedMessages() : messages_(capacity) {}

  QCache<QString, Message> messages_;
};

}  // namespace talvio
