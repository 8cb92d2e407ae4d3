/*
 * Turns payload text into messages, parsing only the texts that the thread's cache does not hold.
 */
#include "shared/store/daos/decoded_messages.h"

#include "shared/store/daos/payload_json.h"

namespace talvio {

DecodedMessages& DecodedMessages::forThisThread() {
  static thread_local DecodedMessages decoded;
  return decoded;
}

Message DecodedMessages::decode(const QString& payload) {
  if (const Message* known = messages_.object(payload)) return *known;
  Message message = Message::fromJson(decodePayload(payload));
  // The cache owns this copy and may evict it, so the local one is returned.
  messages_.insert(payload, new Message(message));
  return message;
}

}  // namespace talvio
