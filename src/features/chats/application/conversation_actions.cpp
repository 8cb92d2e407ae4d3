/*
 * Wires the conversation commands to the chat repository from the provider graph, as a shared
 * object under auto-dispose.
 */
#include "features/chats/application/conversation_actions.h"

#include "features/chats/application/chat_providers.h"

namespace talvio {

const Provider<std::shared_ptr<ConversationActions>> conversationActionsProvider{
    QStringLiteral("conversationActionsProvider"),
    [](Ref& ref) { return std::make_shared<ConversationActions>(ref.watch(chatRepositoryProvider)); },
    {.autoDispose = true}};

}  // namespace talvio
