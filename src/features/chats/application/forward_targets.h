#pragma once

#include "core/di/di.h"
#include "features/chats/domain/chat.h"

#include <QList>

namespace talvio {

// The chats a message can be forwarded to: every chat but direct chats with
// blocked people.
extern const Provider<AsyncValue<QList<Chat>>> forwardTargetsProvider;

}  // namespace talvio
