#include "features/messages/data/attachment_uploader.h"

namespace talvio {

bool hasLocalAttachment(const MessageContent& content) {
  // Only the id tells: an attachment from the server may carry no url at all
  // (downloads ask for a signed address by id).
  for (const Attachment& attachment : content.attachments()) {
    if (attachment.id.startsWith(QLatin1String("local-"))) return true;
  }
  return false;
}

}  // namespace talvio
