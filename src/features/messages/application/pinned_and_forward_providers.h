#pragma once

#include "core/di/di.h"
#include "features/chats/application/chat_list_entry.h"
#include "features/chats/domain/chat.h"
#include "features/messages/domain/pinned_message.h"

#include <QList>
#include <QString>

namespace talvio {

// The chat's pinned messages, in the store's order.
extern const StreamFamily<QString, QList<PinnedMessage>> pinnedMessagesProvider;

// The chats a message can be forwarded to: every chat but direct chats with
// blocked people.
extern const Provider<AsyncValue<QList<Chat>>> forwardTargetsProvider;


}  // namespace talvio
