/*
 * Wires the realtime connection into the provider container. The manager provider builds the
 * transport, the connection and the signals, and hands them to the manager as a set of callbacks
 * and streams. The feed and socket signal providers both derive from that manager, so they share
 * one connection. With a backend other than the API there is no manager: the feed is then null,
 * while the socket signal still exists and stays disconnected.
 */
#include "shared/realtime/realtime_providers.h"

#include "core/config/app_config.h"
#include "core/config/config_providers.h"
#include "core/di/api_providers.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/network/api_client.h"
#include "core/network/client_headers.h"
#include "core/network/foreground_signal.h"
#include "core/network/online_signal.h"
#include "core/network/realtime/io_realtime_transport.h"
#include "shared/realtime/realtime_connection.h"
#include "shared/realtime/realtime_connection_manager.h"
#include "core/network/realtime/realtime_uri.h"
#include "core/network/session_notices.h"
#include "core/utils/lifecycle/lifecycle_signals.h"

namespace talvio {

namespace {

constexpr auto kUsersMePath = "/api/v1/mobile/users/me";

// Asks the server whether the session still holds, ignoring the response body. Only a
// revoked-session failure counts as ended; any other failure, such as a lost network, gives
// unknown, so it is not mistaken for a sign-out. Ref is taken by value because the coroutine keeps
// using its parameters after the caller has moved on.
QCoro::Task<RealtimeSessionCheck> checkSessionWith(Ref ref) {
  auto client = ref.read(apiClientProvider);
  auto call = client->get(QString::fromLatin1(kUsersMePath), &ApiClient::ignoreBody);
  const Result<void> result = co_await std::move(call);
  if (result.ok()) co_return RealtimeSessionCheck::valid;
  if (result.err()->failure.is<AppFailureSessionRevoked>()) co_return RealtimeSessionCheck::ended;
  co_return RealtimeSessionCheck::unknown;
}

}  // namespace

constinit BuildSlot<RealtimeSessionAccess> realtimeSessionSlot{"realtimeSessionSlot"};

const Provider<std::shared_ptr<RealtimeConnectionManager>> realtimeConnectionManagerProvider{
    QStringLiteral("realtimeConnectionManagerProvider"), [](Ref& ref) -> std::shared_ptr<RealtimeConnectionManager> {
      const AppConfig config = ref.watch(appConfigProvider);
      // Returns before the session slot and the other providers are used, so a build without the
      // API backend does not depend on them.
      if (config.backend != Backend::api) return nullptr;
      RealtimeSessionAccess session = realtimeSessionSlot(ref);
      auto revocations = ref.watch(sessionRevocationsProvider);
      auto headers = ref.watch(clientHeadersProvider);
      auto monitor = ref.watch(connectionMonitorProvider);

      auto transport = std::make_shared<IoRealtimeTransport>();
      // The manager's own foreground signal follows the active signal.
      auto activity = std::make_shared<ValueForegroundSignal>(mirrorLifecycleSignal(ref, LifecycleSignal::active));
      // Headers are read through a callback, so the connection can ask for them again instead of
      // keeping the values from build time.
      auto connection = std::make_shared<RealtimeConnection>([headers] { return headers->read(); }, transport,
                                                             realtimeUri(config.apiBaseUrl));
      auto notOffline = std::make_shared<NotOfflineSignal>(monitor);

      RealtimeConnectionManager::Inputs inputs;
      inputs.connection = connection;
      // Captures a copy of ref, because the build function's reference must not be used after it
      // returns, and the check runs later.
      inputs.checkSession = [wiring = Ref(ref)] { return checkSessionWith(wiring); };
      inputs.readToken = std::move(session.readToken);
      inputs.sessionChanges = std::move(session.signedInChanges);
      inputs.isNotOffline = [notOffline] { return notOffline->isOnline(); };
      inputs.watchNotOffline = notOffline->watch();
      inputs.watchForeground = activity->watch();
      inputs.reportRevoked = [revocations](const QString& token, const std::optional<QString>& reason) {
        revocations->report(token, reason);
      };
      inputs.reportPasswordChangeRequired = [revocations](const QString& token) {
        revocations->reportPasswordChangeRequired(token);
      };
      auto manager = std::make_shared<RealtimeConnectionManager>(std::move(inputs));
      // The captures keep all three objects alive until disposal. The manager goes first because
      // it uses the other two; its dispose is a coroutine, so it is spawned from this plain
      // callback rather than awaited.
      ref.onDispose([manager, activity, transport] {
        // The manager's dispose also disposes the connection.
        spawn(manager->dispose());
        activity->dispose();
        transport->close();
      });
      return manager;
    }};

const Provider<std::shared_ptr<RealtimeFeed>> realtimeFeedProvider{
    QStringLiteral("realtimeFeedProvider"), [](Ref& ref) -> std::shared_ptr<RealtimeFeed> {
      auto manager = ref.watch(realtimeConnectionManagerProvider);
      if (!manager) return nullptr;
      return manager->connection();
    }};

const Provider<std::shared_ptr<SocketSignal>> socketSignalProvider{
    QStringLiteral("socketSignalProvider"), [](Ref& ref) -> std::shared_ptr<SocketSignal> {
      auto manager = ref.watch(realtimeConnectionManagerProvider);
      const std::shared_ptr<RealtimeConnection> connection = manager ? manager->connection() : nullptr;
      // Seeded from the current state so that the first reader sees the right value; states other
      // than connected, including those on the way there, count as false.
      auto signal = std::make_shared<ValueSocketSignal>(connection && connection->state() == RealtimeState::connected);
      // Shared so that the listener assigned below and the dispose callback act on the same
      // subscription.
      auto subscription = std::make_shared<Subscription>();
      if (connection) {
        *subscription = connection->watchState().listen(
            [signal](const RealtimeState& state) { signal->setConnected(state == RealtimeState::connected); });
      }
      ref.onDispose([subscription, signal] {
        // Cancelled before the signal is disposed, so no later state change is delivered to a
        // disposed signal.
        subscription->cancel();
        signal->dispose();
      });
      return signal;
    }};

}  // namespace talvio
