#include "features/auth/application/auth_providers.h"

#include "core/config/config_providers.h"
#include "core/db/local_data_wiper.h"
#include "core/network/api_client.h"
#include "core/network/client_headers.h"
#include "core/network/connection_monitor.h"
#include "core/network/device_describer.h"
#include "core/network/device_identity.h"
#include "core/network/session_notices.h"
#include "core/security/secure_store_keys.h"
#include "core/security/secure_store_provider.h"
#include "core/utils/lifecycle/lifecycle_signals.h"
#include "features/auth/data/api_auth_repository.h"
#include "features/auth/data/auth_interceptor.h"

namespace talvio {

const Provider<std::shared_ptr<ApiSessionStore>> apiSessionStoreProvider{
    QStringLiteral("apiSessionStoreProvider"),
    [](Ref& ref) { return std::make_shared<ApiSessionStore>(ref.watch(secureStoreProvider)); }};

const Provider<std::shared_ptr<SessionRevocations>> authSessionRevocationsProvider{
    QStringLiteral("authSessionRevocationsProvider"), [](Ref& ref) {
      auto revocations = std::make_shared<SessionRevocations>();
      ref.onDispose([revocations] { revocations->dispose(); });
      return revocations;
    }};

const Provider<std::shared_ptr<ApiConnectionMonitor>> authConnectionMonitorProvider{
    QStringLiteral("authConnectionMonitorProvider"), [](Ref&) { return std::make_shared<ApiConnectionMonitor>(); }};

const Provider<std::shared_ptr<ApiClient>> authApiClientProvider{
    QStringLiteral("authApiClientProvider"), [](Ref& ref) {
      const QString platform = currentPlatformKey();
      auto identities = std::make_shared<DeviceIdentityStore>(ref.watch(secureStoreProvider),
                                                              std::make_shared<PluginDeviceDescriber>(platform),
                                                              DeviceIdentityStore::secureRandom, platform);
      auto headers = std::make_shared<ClientHeaders>(
          [identities] { return identities->read(); },
          []() -> QCoro::Task<QString> { co_return QStringLiteral(TALVIO_VERSION); });
      auto client = std::make_shared<ApiClient>(
          ref.watch(appConfigProvider).apiBaseUrl, std::make_shared<ChatsGone>(), headers,
          ref.watch(authConnectionMonitorProvider), ref.watch(authSessionRevocationsProvider),
          std::make_shared<AuthInterceptor>(ref.watch(apiSessionStoreProvider)));
      ref.onDispose([client] { client->close(); });
      return client;
    }};

const Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider{
    QStringLiteral("authRepositoryProvider"), [](Ref& ref) -> std::shared_ptr<AuthRepository> {
      auto store = ref.watch(secureStoreProvider);
      auto monitor = ref.watch(authConnectionMonitorProvider);
      const Ref wiring = ref;
      ApiAuthRepository::Dependencies deps;
      deps.client = ref.watch(authApiClientProvider);
      deps.revocations = ref.watch(authSessionRevocationsProvider);
      deps.sessions = ref.watch(apiSessionStoreProvider);
      deps.pending = std::make_shared<PendingAccessRequestStore>(store);
      deps.offline = [monitor] { return monitor->status() == ConnectionStatus::offline; };
      deps.pollingAllowed = [monitor, wiring] {
        if (monitor->status() == ConnectionStatus::offline) return false;
        try {
          return wiring.read(appLiveProvider);
        } catch (...) {
          // Without lifecycle signals (no window yet) polls run.
          return true;
        }
      };
      deps.wipeHook = [wiring]() -> QCoro::Task<> { co_await wiring.read(localDataWiperProvider)->wipe(); };
      deps.hasLocalData = [store]() { return store->containsKey(SecureStoreKeys::dbKey); };
      auto repository = ApiAuthRepository::create(std::move(deps));
      ref.onDispose([repository] { repository->dispose(); });
      return repository;
    }};

const StreamProvider<std::optional<AccessRequest>> currentAccessRequestProvider{
    QStringLiteral("currentAccessRequestProvider"),
    [](Ref& ref) { return ref.watch(authRepositoryProvider)->watchAccessRequest(); }, {.autoDispose = true}};

}  // namespace talvio
