/*
 * Wires the network objects of the container. Building the API client pulls in the connection
 * monitor, the request headers and the revocation and chat notices through ref.watch, so they
 * exist before it does. The monitor in turn receives a probe that reaches back to the client
 * through a weak pointer. Objects with something to close register that with onDispose in the
 * build that made them, and the lifecycle signals stand apart from this chain.
 */
#include "core/di/api_providers.h"

#include "core/config/app_config.h"
#include "core/config/config_providers.h"
#include "core/network/api_client.h"
#include "core/network/client_headers.h"
#include "core/network/device_describer.h"
#include "core/network/device_identity.h"
#include "core/network/foreground_signal.h"
#include "core/network/session_notices.h"
#include "core/security/secure_random.h"
#include "core/security/secure_store_provider.h"
#include "core/utils/lifecycle/lifecycle_signals.h"

namespace talvio {

namespace {

std::shared_ptr<ForegroundSignal> lifecycleSignal(Ref& ref, LifecycleSignal source) {
  // The mirror follows the source by listening and is closed with this provider.
  return std::make_shared<ValueForegroundSignal>(mirrorLifecycleSignal(ref, source));
}

QCoro::Task<bool> probeOf(std::weak_ptr<ApiClient> client) {
  // The locked pointer lives in the coroutine's frame, so the client outlasts the awaited probe
  // even if its provider is disposed meanwhile. A client that is already gone counts as a failed
  // probe.
  const auto alive = client.lock();
  if (!alive) co_return false;
  co_return co_await alive->probe();
}

}  // namespace

const Provider<std::shared_ptr<ApiConnectionMonitor>> apiConnectionMonitorProvider{
    QStringLiteral("apiConnectionMonitorProvider"), [](Ref& ref) {
      auto monitor = std::make_shared<ApiConnectionMonitor>();
      // The callback holds the object as well, so it still exists when the cleanup runs, whoever
      // else has let go of it.
      ref.onDispose([monitor] { monitor->dispose(); });
      return monitor;
    }};

const Provider<std::shared_ptr<ConnectionMonitor>> connectionMonitorProvider{
    QStringLiteral("connectionMonitorProvider"), [](Ref& ref) -> std::shared_ptr<ConnectionMonitor> {
      // Watching the config makes a change of it run this check again.
      if (ref.watch(appConfigProvider).backend != Backend::api) fakeBackendNotCompiled();
      return ref.watch(apiConnectionMonitorProvider);
    }};

const StreamProvider<ConnectionStatus> connectionStatusProvider{
    QStringLiteral("connectionStatusProvider"), [](Ref& ref) { return ref.watch(connectionMonitorProvider)->watch(); },
    ProviderOptions{.autoDispose = true}};

ConnectionStatus connectionStatusNow(const Ref& ref) {
  const auto latest = ref.watch(connectionStatusProvider);
  // valueOrNull() also gives data kept through a reload or a later error, so the monitor is asked
  // only while the stream has delivered nothing.
  if (const ConnectionStatus* status = latest.valueOrNull()) return *status;
  return ref.read(connectionMonitorProvider)->status();
}

const Provider<std::shared_ptr<SessionRevocations>> sessionRevocationsProvider{
    QStringLiteral("sessionRevocationsProvider"), [](Ref& ref) {
      auto revocations = std::make_shared<SessionRevocations>();
      ref.onDispose([revocations] { revocations->dispose(); });
      return revocations;
    }};

const Provider<std::shared_ptr<ChatsGone>> chatsGoneProvider{QStringLiteral("chatsGoneProvider"), [](Ref& ref) {
                                                               auto gone = std::make_shared<ChatsGone>();
                                                               ref.onDispose([gone] { gone->close(); });
                                                               return gone;
                                                             }};

const Provider<std::shared_ptr<DeviceIdentityStore>> deviceIdentityStoreProvider{
    QStringLiteral("deviceIdentityStoreProvider"), [](Ref& ref) {
      const QString platform = currentPlatformKey();
      return std::make_shared<DeviceIdentityStore>(
          ref.watch(secureStoreProvider), std::make_shared<PluginDeviceDescriber>(platform), secureRandom16, platform);
    }};

const Provider<std::shared_ptr<ClientHeaders>> clientHeadersProvider{
    QStringLiteral("clientHeadersProvider"), [](Ref& ref) {
      auto identities = ref.watch(deviceIdentityStoreProvider);
      // Read when the headers are first built; no dependency on the version.
      return std::make_shared<ClientHeaders>([identities] { return identities->read(); },
                                             [ref] { return ref.read(appVersionProvider.future()); });
    }};

constinit BuildSlot<std::shared_ptr<ApiInterceptor>> apiAuthInterceptorSlot{"apiAuthInterceptorSlot"};
constinit BuildSlot<std::shared_ptr<SessionTokens>> sessionTokensSlot{"sessionTokensSlot"};

std::shared_ptr<SessionTokens> watchSessionTokens(Ref& ref) { return sessionTokensSlot(ref); }

const Provider<std::shared_ptr<ApiClient>> apiClientProvider{
    QStringLiteral("apiClientProvider"), [](Ref& ref) {
      auto monitor = ref.watch(apiConnectionMonitorProvider);
      const AppConfig config = ref.watch(appConfigProvider);
      // The fill runs with this build's ref: whatever it watches rebuilds the whole client when it
      // changes, and the old client is closed. An unfilled slot makes this build fail.
      auto authInterceptor = apiAuthInterceptorSlot(ref);
      auto client =
          std::make_shared<ApiClient>(config.apiBaseUrl, ref.watch(chatsGoneProvider), ref.watch(clientHeadersProvider),
                                      monitor, ref.watch(sessionRevocationsProvider), std::move(authInterceptor));
      // A strong pointer here would let the monitor keep the client alive until the probe is
      // detached.
      auto detach = monitor->attachProbe([weak = std::weak_ptr<ApiClient>(client)] { return probeOf(weak); });
      ref.onDispose([detach, client] {
        // Detached before closing, so that the monitor is not left with a probe into a closed
        // client.
        detach();
        client->close();
      });
      return client;
    }};

const Provider<std::shared_ptr<ForegroundSignal>> foregroundSignalProvider{
    QStringLiteral("foregroundSignalProvider"),
    [](Ref& ref) { return lifecycleSignal(ref, LifecycleSignal::foreground); }};

const Provider<std::shared_ptr<ForegroundSignal>> visibleSignalProvider{
    QStringLiteral("visibleSignalProvider"), [](Ref& ref) { return lifecycleSignal(ref, LifecycleSignal::visible); }};

// On a desktop the live signal (visible, and not idle while unfocused) serves.
const Provider<std::shared_ptr<ForegroundSignal>> liveSignalProvider{
    QStringLiteral("liveSignalProvider"), [](Ref& ref) { return lifecycleSignal(ref, LifecycleSignal::live); }};

}  // namespace talvio
