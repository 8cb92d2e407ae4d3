/*
 * Gives the realtime code its access to the session: a function that reads the access token from
 * the session store anew at each call, and the store's own signed-in changes.
 */
#include "shared/realtime/realtime_providers.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/data/api_session_store.h"

namespace talvio {

namespace {

QCoro::Task<std::optional<QString>> realtimeAccessTokenOf(std::shared_ptr<ApiSessionStore> sessions) {
  auto read = sessions->read();
  const std::optional<Session> session = co_await std::move(read);
  // Without a stored session the caller gets nullopt, not an empty token.
  if (!session) co_return std::nullopt;
  const QString token = session->accessToken;
  co_return token;
}

}  // namespace

const SlotFill realtimeSessionFill{
    realtimeSessionSlot, [](Ref& ref) -> RealtimeSessionAccess {
      auto sessions = ref.watch(apiSessionStoreProvider);
      return RealtimeSessionAccess{[sessions] { return realtimeAccessTokenOf(sessions); }, sessions->signedInChanges()};
    }};

}  // namespace talvio
