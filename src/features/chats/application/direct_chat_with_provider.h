#pragma once

#include "core/di/di.h"
#include "features/chats/domain/chat.h"

#include <optional>

namespace talvio {

// The direct chat with the user from the chat list, or none; changes only when that chat does.
extern const StreamFamily<QString, std::optional<Chat>> directChatWithProvider;

}  // namespace talvio
