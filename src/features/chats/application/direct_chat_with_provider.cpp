/*
 * Narrows the repository's chat list stream to the direct chat with one user, as a family keyed by
 * user id.
 */
#include "features/chats/application/direct_chat_with_provider.h"

#include "core/sync/load_failure.h"
#include "features/chats/application/chat_providers.h"

namespace talvio {

const StreamFamily<QString, std::optional<Chat>> directChatWithProvider{
    QStringLiteral("directChatWithProvider"),
    [](Ref& ref, const QString& userId) {
      return ref.watch(chatRepositoryProvider)
          ->watchChats()
          .map([userId](const QList<Chat>& chats) -> std::optional<Chat> {
            for (const Chat& chat : chats) {
              const auto* direct = chat.kind.as<DirectChatKind>();
              // Other kinds give null here and are passed over; the first match wins, and no match
              // is an empty value, not an error.
              if (direct && direct->peerId == userId) return chat;
            }
            return std::nullopt;
          })
          .distinct();
    },
    {.autoDispose = true, .retry = retryUnlessBackendFailed}};

}  // namespace talvio
