/*
 * Wires the auth data layer into the container: a session store over the secure store, and a
 * repository over that store, the API client and the connection monitor. The repository reaches
 * the policy, the database and the wiper through hooks that look their providers up when called,
 * not while it is built. The two stream providers watch the repository and are discarded when
 * nobody listens.
 */
#include "features/auth/application/auth_providers.h"

#include "shared/store/local_data_wiper.h"
#include "shared/store/talvio_database_provider.h"
#include "core/network/api_client.h"
#include "core/network/connection_monitor.h"
#include "core/network/session_notices.h"
#include "core/security/secure_store_keys.h"
#include "core/security/secure_store_provider.h"
#include "core/utils/lifecycle/lifecycle_signals.h"
#include "features/auth/data/api_auth_repository.h"
#include "features/auth/data/api_session_store.h"
#include "features/policy/application/policy_providers.h"

namespace talvio {

const Provider<std::shared_ptr<ApiSessionStore>> apiSessionStoreProvider{
    QStringLiteral("apiSessionStoreProvider"),
    [](Ref& ref) { return std::make_shared<ApiSessionStore>(ref.watch(secureStoreProvider)); }};

std::function<QCoro::Task<std::optional<QString>>()> watchOwnUserId(Ref& ref) {
  std::shared_ptr<ApiSessionStore> sessions = ref.watch(apiSessionStoreProvider);
  // The function shares ownership of the store, so it can be called after the provider that asked
  // for it was built. It reads the session on each call, so it follows sign-ins and sign-outs.
  return [sessions]() -> QCoro::Task<std::optional<QString>> {
    auto reading = sessions->read();
    const std::optional<Session> session = co_await std::move(reading);
    if (!session) co_return std::nullopt;
    co_return session->userId;
  };
}

const Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider{
    QStringLiteral("authRepositoryProvider"), [](Ref& ref) -> std::shared_ptr<AuthRepository> {
      auto store = ref.watch(secureStoreProvider);
      auto monitor = ref.watch(connectionMonitorProvider);
      // The hooks run after this builder has returned, so they capture a copy of the ref and not
      // the reference parameter. They use read() and not watch(): a change in what they look up
      // must not rebuild the repository.
      const Ref wiring = ref;
      ApiAuthRepository::Dependencies deps;
      deps.client = ref.watch(apiClientProvider);
      deps.revocations = ref.watch(sessionRevocationsProvider);
      deps.sessions = ref.watch(apiSessionStoreProvider);
      deps.pending = std::make_shared<PendingAccessRequestStore>(store);
      deps.offline = [monitor] { return monitor->status() == ConnectionStatus::offline; };
      deps.pollingAllowed = [monitor, wiring] {
        // Being offline rules polling out before the lifecycle is asked, so the fallback below
        // applies only while the monitor does not report offline.
        if (monitor->status() == ConnectionStatus::offline) return false;
        try {
          return wiring.read(appLiveProvider);
        } catch (...) {
          // Without lifecycle signals (no window yet) polls run.
          return true;
        }
      };
      deps.afterSignInHook = [wiring]() { return refreshSecurityPolicy(wiring); };
      deps.wipeHook = [wiring]() -> QCoro::Task<> { co_await wiring.read(localDataWiperProvider)->wipe(); };
      // The stored database key stands for local data, so the question is answered without opening
      // the database.
      deps.hasLocalData = [store]() { return store->containsKey(SecureStoreKeys::dbKey); };
      // The local store opens while the backend checks the stored session: a
      // confirmed one finds it open, a rejected one's wipe closes it.
      deps.checkingStoredSession = [wiring] { (void)wiring.read(talvioDatabaseProvider); };
      auto repository = ApiAuthRepository::create(std::move(deps));
      // The callback holds its own share of the repository, which keeps it alive until dispose()
      // has run.
      ref.onDispose([repository] { repository->dispose(); });
      return repository;
    }};

const StreamProvider<std::optional<AccessRequest>> currentAccessRequestProvider{
    QStringLiteral("currentAccessRequestProvider"),
    [](Ref& ref) { return ref.watch(authRepositoryProvider)->watchAccessRequest(); },
    {.autoDispose = true}};

const StreamProvider<Device> pendingSignInDeviceProvider{QStringLiteral("pendingSignInDeviceProvider"),
                                                         [](Ref& ref) {
                                                           ref.watch(authRepositoryProvider);
                                                           return Stream<Device>::never();
                                                         },
                                                         {.autoDispose = true}};

}  // namespace talvio
