#include "features/chats/application/chat_providers.h"

#include "core/config/config_providers.h"
#include "shared/store/daos/chats_dao.h"
#include "shared/store/daos/messages_dao.h"
#include "core/di/api_providers.h"
#include "shared/realtime/realtime_providers.h"
#include "shared/local_cache/local_cache_provider.h"
#include "core/sync/load_failure.h"
#include "core/sync/sync_providers.h"
#include "features/auth/application/auth_providers.h"
#include "features/chats/data/api/api_chat_repository.h"
#include "features/chats/data/cached_chat_repository.h"
#include "features/chats/data/chat_removal.h"
#include "features/chats/data/chat_removal_triggers.h"

namespace talvio {

const Provider<std::shared_ptr<ChatRepository>> remoteChatRepositoryProvider{
    QStringLiteral("remoteChatRepositoryProvider"), [](Ref& ref) -> std::shared_ptr<ChatRepository> {
      if (ref.watch(appConfigProvider).backend != Backend::api) fakeBackendNotCompiled();
      auto cache = ref.watch(localCacheProvider);
      auto viewer = watchOwnUserId(ref);
      ApiChatRepository::Dependencies deps;
      deps.api = ref.watch(apiClientProvider);
      deps.monitor = ref.watch(connectionMonitorProvider);
      deps.foreground = ref.watch(foregroundSignalProvider);
      deps.socket = ref.watch(socketSignalProvider);
      deps.feed = ref.watch(realtimeFeedProvider);
      // Both answer nothing once the cache is closed: the repository's work may outlive the store.
      deps.cachedChat = [cache](QString chatId) -> QCoro::Task<std::optional<Chat>> {
        auto opening = cache->openStore();
        const auto db = co_await std::move(opening);
        if (!db) co_return std::nullopt;
        auto row = db->chatsDao().chat(chatId);
        co_return co_await std::move(row);
      };
      deps.viewer = std::move(viewer);
      deps.newestSeq = [cache](QString chatId) -> QCoro::Task<std::optional<qint64>> {
        auto opening = cache->openStore();
        const auto db = co_await std::move(opening);
        if (!db) co_return std::nullopt;
        auto seq = db->messagesDao().newestSeq(chatId);
        co_return co_await std::move(seq);
      };
      deps.rememberPeople = [cache](QList<Person> people) { return cache->rememberPeople(std::move(people)); };
      auto repository = ApiChatRepository::create(std::move(deps));
      ref.onDispose([repository] { repository->dispose(); });
      return repository;
    }};

std::shared_ptr<ApiChatRepository> watchApiChatRepository(Ref& ref) {
  return std::dynamic_pointer_cast<ApiChatRepository>(ref.watch(remoteChatRepositoryProvider));
}

std::optional<ChatListPollChanges> watchChatListPollChanges(Ref& ref) {
  auto chats = watchApiChatRepository(ref);
  if (!chats) return std::nullopt;
  return ChatListPollChanges{chats->pinsChanges(), chats->lastMessageChanges()};
}

constinit BuildSlot<ChatRemovalHooks> chatRemovalHooksSlot{"chatRemovalHooksSlot"};

const Provider<std::shared_ptr<ChatRemoval>> chatRemovalProvider{
    QStringLiteral("chatRemovalProvider"), [](Ref& ref) {
      ChatRemovalHooks hooks = chatRemovalHooksSlot(ref);
      return std::make_shared<ChatRemoval>(ref.watch(localCacheProvider), std::move(hooks));
    }};

const Provider<std::shared_ptr<ChatRepository>> chatRepositoryProvider{
    QStringLiteral("chatRepositoryProvider"), [](Ref& ref) -> std::shared_ptr<ChatRepository> {
      auto repository =
          CachedChatRepository::create(ref.watch(remoteChatRepositoryProvider), ref.watch(localCacheProvider),
                                       ref.watch(onlineSignalProvider), ref.watch(chatRemovalProvider));
      ref.onDispose([repository] { repository->dispose(); });
      return repository;
    }};

const Provider<std::shared_ptr<ChatRemovalTriggers>> chatRemovalTriggersProvider{
    QStringLiteral("chatRemovalTriggersProvider"), [](Ref& ref) -> std::shared_ptr<ChatRemovalTriggers> {
      if (ref.watch(appConfigProvider).backend != Backend::api) return nullptr;
      auto cache = ref.watch(localCacheProvider);
      auto api = ref.watch(apiClientProvider);
      auto triggers =
          ChatRemovalTriggers::create(chatCheckOver(api), ref.watch(chatsGoneProvider), knownLocallyIn(cache),
                                      ref.watch(realtimeFeedProvider), ref.watch(chatRemovalProvider));
      ref.onDispose([triggers] { triggers->dispose(); });
      return triggers;
    }};

const StreamFamily<QString, std::optional<Chat>> openChatProvider{
    QStringLiteral("openChatProvider"),
    [](Ref& ref, const QString& chatId) { return ref.watch(chatRepositoryProvider)->watchChat(chatId); },
    {.autoDispose = true, .retry = retryUnlessBackendFailed}};

}  // namespace talvio
