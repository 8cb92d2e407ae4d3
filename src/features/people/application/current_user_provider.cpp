#include "features/people/application/current_user_provider.h"

#include "core/di/api_providers.h"
#include "features/auth/data/api_session_store.h"

namespace talvio {

const FutureProvider<std::optional<QString>> currentUserIdProvider{
    QStringLiteral("currentUserIdProvider"),
    [](Ref& ref) -> QCoro::Task<std::optional<QString>> {
      const std::shared_ptr<ApiSessionStore> sessions = ref.watch(apiSessionStoreProvider);
      auto reading = sessions->read();
      const std::optional<Session> session = co_await std::move(reading);
      if (!session) co_return std::nullopt;
      co_return session->userId;
    },
    {.autoDispose = true}};

}  // namespace talvio
