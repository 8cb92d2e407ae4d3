/*
 * Streams one chat's pinned messages from the watched message repository, so a replaced repository
 * starts a new stream, and drops the stream when unused.
 */
#include "features/messages/application/pinned_message_providers.h"

#include "features/messages/application/message_providers.h"
#include "features/messages/domain/message_repository.h"

namespace talvio {

const StreamFamily<QString, QList<PinnedMessage>> pinnedMessagesProvider{
    QStringLiteral("pinnedMessagesProvider"),
    [](Ref& ref, const QString& chatId) { return ref.watch(messageRepositoryProvider)->watchPinned(chatId); },
    {.autoDispose = true}};

}  // namespace talvio
