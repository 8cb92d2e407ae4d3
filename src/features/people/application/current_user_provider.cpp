#include "features/people/application/current_user_provider.h"

#include "features/auth/application/auth_providers.h"

namespace talvio {

const FutureProvider<std::optional<QString>> currentUserIdProvider{
    QStringLiteral("currentUserIdProvider"),
    [](Ref& ref) -> QCoro::Task<std::optional<QString>> {
      const auto ownUserId = watchOwnUserId(ref);
      auto reading = ownUserId();
      co_return co_await std::move(reading);
    },
    {.autoDispose = true}};

}  // namespace talvio
