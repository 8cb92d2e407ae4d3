#pragma once

#include "core/di/di.h"
#include "features/chats/domain/chat_repository.h"

#include <memory>

namespace talvio {

// The chat repository the app reads; rebuilt with the local cache.
extern const Provider<std::shared_ptr<ChatRepository>> chatRepositoryProvider;

}  // namespace talvio
