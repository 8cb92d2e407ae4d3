#pragma once

#include "core/utils/json/json.h"
#include "features/messages/domain/message_content.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <set>

namespace talvio {

// A message handed over for sending; the outbox keeps it until the backend
// accepts it.
struct OutgoingMessage {
  QString chatId;
  // The ClientMessageId made when the user sent it: the provisional message's
  // client id and the idempotency key sent to the backend.
  QString clientId;
  // Attachments may still be local files until the outbox uploads them.
  MessageContent content;
  // Server id of the message answered.
  std::optional<QString> replyToId;
  std::set<QString> mentions;

  bool operator==(const OutgoingMessage&) const = default;

  OutgoingMessage withContent(MessageContent value) const;
  // "OutgoingMessage(chatId: …, clientId: …, content: MessageContent.text())"
  QString toString() const;

  // "chatId", "clientId", "content", "replyToId" (only when set), "mentions"
  // (always). The payload of one outbox entry.
  Json toJson() const;
  // Strict; a missing or null "mentions" reads as empty. Raises JsonFieldError.
  static OutgoingMessage fromJson(const Json& json);

  std::size_t hash() const;
};

}  // namespace talvio
