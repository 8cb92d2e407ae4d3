/*
 * Compares, prints and stores the last message of a chat. The status travels as its name: nameOf
 * writes it and messageStatusFromName reads it back, so a renamed status makes previews stored
 * under the old name fail to read.
 */
#include "features/chats/domain/message_preview.h"

#include "core/utils/json/iso_time.h"
#include "core/utils/json/strict_json.h"

#include <nlohmann/json.hpp>

namespace talvio {

bool MessagePreview::operator==(const MessagePreview& other) const {
  return sender == other.sender && sameInstant(sentAt, other.sentAt) && status == other.status &&
         content == other.content;
}

QString MessagePreview::toString() const {
  // The status needs the qualified call, because inside this class the member toString hides the
  // free function.
  return QStringLiteral("MessagePreview(sender: %1, sentAt: %2, status: %3, content: %4)")
      .arg(sender.id, formatIsoInstant(sentAt), talvio::toString(status), content.toString());
}

Json MessagePreview::toJson() const {
  return Json{{"sender", sender.toJson()},
              {"sentAt", formatIsoInstant(sentAt).toStdString()},
              {"status", nameOf(status).toStdString()},
              {"content", content.toJson()}};
}

MessagePreview MessagePreview::fromJson(const Json& json) {
  const StrictJson read(json, "MessagePreview");
  MessagePreview preview;
  preview.sender = read.nested("sender", PersonRef::fromJson);
  preview.sentAt = read.time("sentAt");
  const auto status = messageStatusFromName(read.stringOr("status", {}));
  // A status name that is not known fails the whole preview rather than falling back to sent.
  if (!status) read.fail("status", QStringLiteral("unknown message status"));
  preview.status = *status;
  preview.content = read.nested("content", MessageContent::fromJson);
  return preview;
}

}  // namespace talvio
