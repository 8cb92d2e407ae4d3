/*
 * Filters the chat list against the blocked user ids to give the chats offered for forwarding, in
 * the list's own order.
 */
#include "features/chats/application/forward_targets.h"

#include "features/blocking/application/blocking_providers.h"
#include "features/chats/application/chat_list_providers.h"

namespace talvio {

const Provider<AsyncValue<QList<Chat>>> forwardTargetsProvider{
    QStringLiteral("forwardTargetsProvider"),
    [](Ref& ref) -> AsyncValue<QList<Chat>> {
      const AsyncValue<QList<Chat>> chats = ref.watch(chatListChatsProvider);
      const QSet<QString> blocked = ref.watch(blockedUserIdsProvider);
      const auto* list = chats.valueOrNull();
      // With no list to filter, the state passes through as it is, instead of looking like an
      // empty list of targets.
      if (!list) return chats;
      QList<Chat> targets;
      for (const Chat& chat : *list) {
        const auto* direct = chat.kind.as<DirectChatKind>();
        if (direct && blocked.contains(direct->peerId)) continue;
        targets.append(chat);
      }
      return AsyncValue<QList<Chat>>::data(targets);
    },
    {.autoDispose = true}};

}  // namespace talvio
