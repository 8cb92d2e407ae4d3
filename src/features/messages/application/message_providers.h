#pragma once

#include "core/di/di.h"

#include <memory>

namespace talvio {

class ApiMessageRepository;
class MessageRepository;
class OutboxSender;
class ThreadWatermarks;

// The message API repository: only the outbox sender and the cached repository use it.
extern const Provider<std::shared_ptr<ApiMessageRepository>> remoteMessageRepositoryProvider;
// What the store is known to hold whole of each thread; shared by both repositories.
extern const Provider<std::shared_ptr<ThreadWatermarks>> threadWatermarksProvider;
// The repository every feature reads.
extern const Provider<std::shared_ptr<MessageRepository>> messageRepositoryProvider;
// The session's one outbox sender; background sync starts it once signed in.
extern const Provider<std::shared_ptr<OutboxSender>> outboxSenderProvider;

}  // namespace talvio
