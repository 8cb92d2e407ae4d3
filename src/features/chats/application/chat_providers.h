#pragma once

#include "core/di/build_slot.h"
#include "core/di/di.h"
#include "core/utils/reactive/stream.h"
#include "features/chats/domain/chat_repository.h"
#include "features/messages/domain/last_message_change.h"

#include <QString>

#include <memory>
#include <optional>

namespace talvio {

class ApiChatRepository;
class ChatRemoval;
struct ChatRemovalHooks;
class ChatRemovalTriggers;

// The API chat repository under the interface; kept alive, rebuilt with the local cache.
extern const Provider<std::shared_ptr<ChatRepository>> remoteChatRepositoryProvider;
// The API chat repository behind it (watched); null for another backend.
std::shared_ptr<ApiChatRepository> watchApiChatRepository(Ref& ref);

// What the chat list's polls of the API chat repository (watched) tell of
// chats whose pins or last message moved; none for another backend.
std::optional<ChatListPollChanges> watchChatListPollChanges(Ref& ref);
// The cached chat repository that screens use.
extern const Provider<std::shared_ptr<ChatRepository>> chatRepositoryProvider;
// The open chat, none when it is not known.
extern const StreamFamily<QString, std::optional<Chat>> openChatProvider;
extern const Provider<std::shared_ptr<ChatRemoval>> chatRemovalProvider;
// What chatRemovalProvider tells the features that keep traces of a chat
// (media, messages, groups): the wiring fills it, with hooks that read their
// providers only when a removal happens, so that no provider cycle forms.
extern constinit BuildSlot<ChatRemovalHooks> chatRemovalHooksSlot;
// Null unless the backend is "api". Background sync keeps it alive once signed in.
extern const Provider<std::shared_ptr<ChatRemovalTriggers>> chatRemovalTriggersProvider;

}  // namespace talvio
