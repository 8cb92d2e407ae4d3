#include "features/messages/data/attachment_uploader.h"

#include <QUrl>

namespace talvio {

bool hasLocalAttachment(const MessageContent& content) {
  for (const Attachment& attachment : content.attachments()) {
    if (attachment.url.isEmpty() || QUrl(attachment.url).isLocalFile()) return true;
  }
  return false;
}

}  // namespace talvio
