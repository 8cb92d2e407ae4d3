#include "features/chats/application/chat_providers.h"

#include "core/di/api_providers.h"
#include "core/sync/local_cache_provider.h"
#include "features/chats/data/store_chat_repository.h"

namespace talvio {

const Provider<std::shared_ptr<ChatRepository>> chatRepositoryProvider{
    QStringLiteral("chatRepositoryProvider"), [](Ref& ref) -> std::shared_ptr<ChatRepository> {
      return std::make_shared<StoreChatRepository>(ref.watch(apiClientProvider), ref.watch(localCacheProvider));
    }};

}  // namespace talvio
