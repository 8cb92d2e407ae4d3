#pragma once

#include "core/di/build_slot.h"
#include "core/di/di.h"
#include "features/messages/domain/last_message_change.h"
#include "features/messages/domain/message_search.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace talvio {

class ApiMessageRepository;
class AttachmentUploader;
class MessageRepository;
class Outbox;
class OutboxSender;
class ThreadWatermarks;

// The message API repository: only the outbox sender and the cached repository use it.
extern const Provider<std::shared_ptr<ApiMessageRepository>> remoteMessageRepositoryProvider;
// What the chat list's polls tell that repository (none for another backend).
// The chats, above the messages, poll the list: the wiring fills it.
extern constinit BuildSlot<std::optional<ChatListPollChanges>> chatListPollChangesSlot;
// Has the API message repository, when this backend has one, drop what it keeps
// for removed chats.
void forgetRemovedMessageChats(const Ref& ref, const QSet<QString>& chatIds);
// What the store is known to hold whole of each thread; shared by both repositories.
extern const Provider<std::shared_ptr<ThreadWatermarks>> threadWatermarksProvider;
// The repository every feature reads.
extern const Provider<std::shared_ptr<MessageRepository>> messageRepositoryProvider;
// The one writer of the session's outbox: the sender, the repository and the
// media uploads change queued messages through it.
extern const Provider<std::shared_ptr<Outbox>> outboxProvider;
// The session's one outbox sender; background sync starts it once signed in.
extern const Provider<std::shared_ptr<OutboxSender>> outboxSenderProvider;
// The uploader the outbox sender hands attachments to: the media feature's,
// above the messages. The wiring fills it.
extern constinit BuildSlot<std::shared_ptr<AttachmentUploader>> outboxUploaderSlot;

// Searches the messages stored on this device across chats: up to 50 hits,
// newest first; a section keeps only its own kinds.
using StoredMessageSearch =
    std::function<QCoro::Task<QList<MessageSearchHit>>(QString query, std::optional<MessageSearchSection> section)>;
// Over the repository of messageRepositoryProvider (watched); empty when no store is behind it.
StoredMessageSearch watchStoredMessageSearch(Ref& ref);

}  // namespace talvio
