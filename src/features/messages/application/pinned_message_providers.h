#pragma once

#include "core/di/di.h"
#include "features/messages/domain/pinned_message.h"

#include <QList>
#include <QString>

namespace talvio {

// The chat's pinned messages, in the store's order.
extern const StreamFamily<QString, QList<PinnedMessage>> pinnedMessagesProvider;

}  // namespace talvio
