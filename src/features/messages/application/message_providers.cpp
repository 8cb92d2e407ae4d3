/*
 * Wires the message stack together as providers. The API repository feeds the outbox sender, and
 * both feed the cached repository that features read. All of them rest on the watched local cache,
 * directly or through each other, so replacing the cache rebuilds the chain. The three with
 * asynchronous cleanup start it when their provider is disposed. The remaining functions reach
 * into the stack for forgetting removed chats and for searching stored messages.
 */
#include "features/messages/application/message_providers.h"

#include "core/di/api_providers.h"
#include "shared/realtime/realtime_providers.h"
#include "core/diagnostics/uncaught_errors.h"
#include "shared/local_cache/local_cache.h"
#include "shared/local_cache/local_cache_provider.h"
#include "core/sync/sync_providers.h"
#include "features/messages/data/api/api_message_repository.h"
#include "features/messages/data/api/local_cache_message_context.h"
#include "features/messages/data/cached_message_repository.h"
#include "features/messages/data/outbox.h"
#include "features/messages/data/outbox_sender.h"
#include "features/messages/data/thread_watermarks.h"

namespace talvio {

// The cache is watched only for the dependency and its value is dropped: a replaced cache must
// bring a fresh object. Both repositories take their watermarks from here, so what one records the
// other can see.
const Provider<std::shared_ptr<ThreadWatermarks>> threadWatermarksProvider{
    QStringLiteral("threadWatermarksProvider"), [](Ref& ref) {
      // A new store starts with nothing known whole.
      ref.watch(localCacheProvider);
      return std::make_shared<ThreadWatermarks>();
    }};

// Both slots are constinit, so they are ready before any code runs at startup and can be filled
// from another source file, whatever the initialization order.
constinit BuildSlot<std::optional<ChatListPollChanges>> chatListPollChangesSlot{"chatListPollChangesSlot"};
constinit BuildSlot<std::shared_ptr<AttachmentUploader>> outboxUploaderSlot{"outboxUploaderSlot"};

const Provider<std::shared_ptr<ApiMessageRepository>> remoteMessageRepositoryProvider{
    QStringLiteral("remoteMessageRepositoryProvider"), [](Ref& ref) {
      ApiMessageRepository::Inputs inputs;
      inputs.client = ref.watch(apiClientProvider);
      inputs.monitor = ref.watch(connectionMonitorProvider);
      auto cache = ref.watch(localCacheProvider);
      inputs.context = std::make_shared<LocalCacheMessageContext>(cache);
      auto identity = ref.watch(localCacheIdentityProvider);
      // The captured identity belongs to the lambda object, not to the coroutine's frame. It is
      // therefore read only before the co_await, and the task is kept in a local while it is
      // awaited. Without an identity or a lookup function the viewer is unknown, given as nullopt.
      inputs.viewerLookup = [identity]() -> QCoro::Task<std::optional<QString>> {
        if (!identity || !identity->currentUserId) co_return std::nullopt;
        auto asking = identity->currentUserId();
        co_return co_await std::move(asking);
      };
      inputs.foreground = ref.watch(liveSignalProvider);
      inputs.realtime = ref.watch(realtimeFeedProvider);
      inputs.socket = ref.watch(socketSignalProvider);
      inputs.watermarks = ref.watch(threadWatermarksProvider);
      // The chat list's polls tell which chats' pins and last messages moved.
      if (auto changes = chatListPollChangesSlot(ref)) {
        // An unfilled optional skips this block, and both inputs keep their defaults.
        inputs.pinChanges = std::move(changes->pins);
        inputs.lastMessageChanges = std::move(changes->lastMessages);
      }
      auto repository = ApiMessageRepository::create(std::move(inputs));
      // The callback holds its own shared pointer, so the repository still exists when dispose is
      // called. It can't wait for the asynchronous cleanup, so spawn runs that on its own.
      ref.onDispose([repository] { spawn(repository->dispose()); });
      return repository;
    }};

// Best effort: any exception while getting the repository ends the call quietly, so removing chats
// can't fail because of it. It uses read rather than watch, so the caller gains no dependency on
// the repository.
void forgetRemovedMessageChats(const Ref& ref, const QSet<QString>& chatIds) {
  std::shared_ptr<ApiMessageRepository> repository;
  try {
    repository = ref.read(remoteMessageRepositoryProvider);
  } catch (...) {
    return;  // no such repository for this backend, or the container is going away
  }
  if (repository) repository->forgetChats(chatIds);
}

// The sender and the cached repository both watch this provider, so they share one outbox and move
// to a new one together when the cache is replaced.
const Provider<std::shared_ptr<Outbox>> outboxProvider{
    QStringLiteral("outboxProvider"),
    [](Ref& ref) { return std::make_shared<Outbox>(ref.watch(localCacheProvider)); }};

const Provider<std::shared_ptr<OutboxSender>> outboxSenderProvider{
    QStringLiteral("outboxSenderProvider"), [](Ref& ref) {
      OutboxSender::Inputs inputs;
      inputs.remote = ref.watch(remoteMessageRepositoryProvider);
      inputs.outbox = ref.watch(outboxProvider);
      inputs.online = ref.watch(onlineSignalProvider);
      inputs.uploader = outboxUploaderSlot(ref);
      auto sender = std::make_shared<OutboxSender>(std::move(inputs));
      ref.onDispose([sender] { spawn(sender->dispose()); });
      return sender;
    }};

// Gives out the cached repository under the general interface, so readers don't depend on which
// implementation they get.
const Provider<std::shared_ptr<MessageRepository>> messageRepositoryProvider{
    QStringLiteral("messageRepositoryProvider"), [](Ref& ref) -> std::shared_ptr<MessageRepository> {
      auto remote = ref.watch(remoteMessageRepositoryProvider);
      CachedMessageRepository::Inputs inputs;
      inputs.remote = remote;
      inputs.cache = ref.watch(localCacheProvider);
      inputs.online = ref.watch(onlineSignalProvider);
      inputs.outbox = ref.watch(outboxProvider);
      inputs.sender = ref.watch(outboxSenderProvider);
      // The failure callback holds the API repository weakly, so the callback itself doesn't keep
      // it alive. Once it is gone, asking for a chat's failures gives an empty stream instead of
      // an error.
      std::weak_ptr<ApiMessageRepository> weak = remote;
      inputs.threadFailures = [weak](QString chatId) {
        auto api = weak.lock();
        return api ? api->threadFailures(chatId) : Stream<AppFailure>::empty();
      };
      inputs.watermarks = ref.watch(threadWatermarksProvider);
      auto repository = std::make_shared<CachedMessageRepository>(std::move(inputs));
      ref.onDispose([repository] { spawn(repository->dispose()); });
      return repository;
    }};

// Only a cached repository can search the store, so for another kind the returned function is
// empty. Callers must test it before calling, since calling an empty std::function throws.
StoredMessageSearch watchStoredMessageSearch(Ref& ref) {
  auto cached = std::dynamic_pointer_cast<CachedMessageRepository>(ref.watch(messageRepositoryProvider));
  if (!cached) return {};
  std::weak_ptr<CachedMessageRepository> weak = cached;
  return [weak](QString query, std::optional<MessageSearchSection> section) -> QCoro::Task<QList<MessageSearchHit>> {
    // The strong pointer lives in the coroutine's frame and keeps the repository alive until the
    // search ends. If the repository is already gone, the search finds nothing.
    auto repository = weak.lock();
    if (!repository) co_return QList<MessageSearchHit>{};
    auto searching = repository->searchCached(query, std::nullopt, section);
    co_return co_await std::move(searching);
  };
}

}  // namespace talvio
