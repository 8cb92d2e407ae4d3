#pragma once

namespace talvio {

// What a chat lets the user do with messages beyond their own; the chat's kind
// and the user's role in it decide (chatMessageRights of the chats feature).
// Without a chat, nothing.
struct ChatMessageRights {
  // Pin and unpin a message.
  bool mayPin = false;
  // Unpin every pinned message at once.
  bool mayUnpinAll = false;
  // Delete other people's messages.
  bool mayDeleteAny = false;

  bool operator==(const ChatMessageRights&) const = default;
};

}  // namespace talvio
