#pragma once

#include "core/di/di.h"
#include "features/chats/domain/chat_repository.h"

#include <memory>

namespace talvio {

class ChatRemoval;
class ChatRemovalTriggers;

// The API chat repository under the interface; kept alive, rebuilt with the local cache.
extern const Provider<std::shared_ptr<ChatRepository>> remoteChatRepositoryProvider;
// The cached chat repository that screens use.
extern const Provider<std::shared_ptr<ChatRepository>> chatRepositoryProvider;
extern const Provider<std::shared_ptr<ChatRemoval>> chatRemovalProvider;
// Null unless the backend is "api". Background sync keeps it alive once signed in.
extern const Provider<std::shared_ptr<ChatRemovalTriggers>> chatRemovalTriggersProvider;

}  // namespace talvio
