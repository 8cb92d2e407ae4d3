#pragma once

#include "features/chats/domain/chat.h"
#include "features/messages/domain/chat_message_rights.h"

#include <optional>

namespace talvio {

// A direct chat lets both people pin and unpin all. A group lets its owner
// and admins pin, unpin all and delete anyone's messages, and its members pin
// unless only admins may. No chat (not known yet) lets nothing.
ChatMessageRights chatMessageRights(const std::optional<Chat>& chat);

}  // namespace talvio
