#include "features/people/application/current_user_provider.h"

#include "features/auth/application/auth_providers.h"
#include "core/network/session_tokens.h"

namespace talvio {

namespace {

// Each sign-in and sign-out of the session; the id below is read again on each.
const StreamProvider<bool> currentUserSignInChangesProvider{
    QStringLiteral("currentUserSignInChangesProvider"),
    [](Ref& ref) { return watchSessionTokens(ref)->signedInChanges(); },
    {.autoDispose = true}};

}  // namespace

const FutureProvider<std::optional<QString>> currentUserIdProvider{
    QStringLiteral("currentUserIdProvider"),
    [](Ref& ref) -> QCoro::Task<std::optional<QString>> {
      const auto ownUserId = watchOwnUserId(ref);
      ref.watch(currentUserSignInChangesProvider);
      auto reading = ownUserId();
      co_return co_await std::move(reading);
    },
    {.autoDispose = true}};

}  // namespace talvio
