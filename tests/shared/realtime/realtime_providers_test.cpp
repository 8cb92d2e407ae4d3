/*
 * Checks against the dev server that the realtime feed and the socket signal read from one
 * container belong to the same connection manager. Reading the providers builds the objects but
 * opens no socket. The test saves a session first, then starts the manager and waits for the
 * signal to go up, and at last has the server drop its sockets and waits for the signal to go
 * down.
 */
#include "shared/realtime/realtime_providers.h"

#include "core/config/app_config.h"
#include "core/config/config_providers.h"
#include "core/di/api_providers.h"
#include "core/di/di.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/network/foreground_signal.h"
#include "shared/realtime/realtime_connection.h"
#include "shared/realtime/realtime_connection_manager.h"
#include "core/security/secure_store_provider.h"
#include "core/utils/lifecycle/app_lifecycle.h"
#include "core/utils/wait_for.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/data/api_session_store.h"
#include "support/dev_server.h"
#include "support/event_loop.h"
#include "support/in_memory_secure_store.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

class RealtimeProvidersTest : public DevServerTest {
 protected:
  // The config points at this fixture's own server, so the base class must be built first, as C++
  // does before it runs member initializers.
  std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>(std::vector<Override>{
      appConfigProvider.overrideWithValue(AppConfig{Backend::api, server().baseUrl(), AppEnvironment::staging}),
      secureStoreProvider.overrideWithValue(std::make_shared<InMemorySecureStore>()),
      appLifecycleProvider.overrideWithValue(std::make_shared<AppLifecycle>())});

  // Runs before the base destructor, so the container is disposed while the server fixture still
  // exists.
  ~RealtimeProvidersTest() override { container->dispose(); }
};

TEST_F(RealtimeProvidersTest, TheFeedIsTheManagersConnectionAndTheSocketSignalFollowsIt) {
  const auto manager = container->read(realtimeConnectionManagerProvider);
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(container->read(realtimeFeedProvider), manager->connection());
  const auto socket = container->read(socketSignalProvider);
  EXPECT_FALSE(socket->isConnected());
  // Built but not started: nothing connects before background sync starts it.
  EXPECT_FALSE(manager->isStarted());

  // Names the same user the server makes a session for, with an expiry one day ahead so that it is
  // still current during the waits below.
  Session session{QStringLiteral("user-anna"), QStringLiteral("device-1"), server().createSession("user-anna"),
                  QString(), QDateTime::currentDateTimeUtc().addDays(1)};
  waitForTask(container->read(apiSessionStoreProvider)->save(session));
  // Spawned and not awaited: the test follows the signal, pumping events for up to ten seconds.
  spawn(manager->start());
  EXPECT_TRUE(processEventsUntil([&] { return socket->isConnected(); }, 10s));

  server().dropSockets();
  EXPECT_TRUE(processEventsUntil([&] { return !socket->isConnected(); }, 10s));
}

}  // namespace
}  // namespace talvio
