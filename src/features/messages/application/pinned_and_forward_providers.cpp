/*
 * Supplies a chat's pinned messages as a live stream and the list of chats a message can be
 * forwarded to. Both are derived from other providers, follow their changes and are dropped when
 * no longer used.
 */
#include "features/messages/application/pinned_and_forward_providers.h"

#include "features/blocking/application/blocking_providers.h"
#include "features/chats/application/chat_list_providers.h"
#include "features/messages/application/message_providers.h"
#include "features/messages/domain/message_repository.h"

namespace talvio {

const StreamFamily<QString, QList<PinnedMessage>> pinnedMessagesProvider{
    QStringLiteral("pinnedMessagesProvider"),
    [](Ref& ref, const QString& chatId) { return ref.watch(messageRepositoryProvider)->watchPinned(chatId); },
    {.autoDispose = true}};

const Provider<AsyncValue<QList<Chat>>> forwardTargetsProvider{
    QStringLiteral("forwardTargetsProvider"),
    [](Ref& ref) -> AsyncValue<QList<Chat>> {
      const AsyncValue<QList<Chat>> chats = ref.watch(chatListChatsProvider);
      const QSet<QString> blocked = ref.watch(blockedUserIdsProvider);
      const auto* list = chats.valueOrNull();
      // While the list is loading or has failed without a value, that state is passed on
      // unchanged, so the reader can show it.
      if (!list) return chats;
      QList<Chat> targets;
      for (const Chat& chat : *list) {
        const auto* direct = chat.kind.as<DirectChatKind>();
        // Only direct chats are filtered: a group stays a target even when blocked people are in
        // it.
        if (direct && blocked.contains(direct->peerId)) continue;
        targets.append(chat);
      }
      return AsyncValue<QList<Chat>>::data(targets);
    },
    {.autoDispose = true}};

}  // namespace talvio
