/*
 * Reads the network core's providers from a container in which the config, secure store,
 * connection monitor and lifecycle are replaced. The fixture keeps its own handles to the monitor
 * and the lifecycle, so a test can push a change in at the source and check what comes out of the
 * providers. Delays pass by advancing the fake time that the monitor's clock comes from.
 */
#include "core/di/api_providers.h"

#include "core/config/app_config.h"
#include "core/config/config_providers.h"
#include "core/di/di.h"
#include "core/network/api_client.h"
#include "core/network/client_headers.h"
#include "core/network/device_describer.h"
#include "core/network/foreground_signal.h"
#include "core/network/session_notices.h"
#include "core/security/secure_store_provider.h"
#include "core/utils/lifecycle/app_lifecycle.h"
#include "core/utils/lifecycle/lifecycle_signals.h"
#include "core/utils/wait_for.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/data/api_session_store.h"
#include "support/fake_clock.h"
#include "support/in_memory_secure_store.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// The network core over an in-memory secure store, a monitor of the test's
// own on fake time, and a lifecycle the test reports into.
class ApiProvidersTest : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse: the monitor needs the clock, and the
  // container's overrides need the monitor and lifecycle, so the container must stay last.
  FakeTime time;
  std::shared_ptr<ApiConnectionMonitor> monitor = std::make_shared<ApiConnectionMonitor>(time.clock());
  std::shared_ptr<AppLifecycle> lifecycle = std::make_shared<AppLifecycle>();
  std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>(std::vector<Override>{
      appConfigProvider.overrideWithValue(
          AppConfig{Backend::api, QStringLiteral("https://localhost:1"), AppEnvironment::staging}),
      secureStoreProvider.overrideWithValue(std::make_shared<InMemorySecureStore>()),
      apiConnectionMonitorProvider.overrideWithValue(monitor), appLifecycleProvider.overrideWithValue(lifecycle)});
};

TEST_F(ApiProvidersTest, OneClientBuiltWithItsServices) {
  const auto client = container->read(apiClientProvider);
  EXPECT_EQ(container->read(apiClientProvider), client);
  // The test has not read these itself, so finding them shows that building the client built them
  // too.
  EXPECT_TRUE(container->exists(apiSessionStoreProvider));
  EXPECT_TRUE(container->exists(clientHeadersProvider));
  EXPECT_TRUE(container->exists(sessionRevocationsProvider));
  EXPECT_TRUE(container->exists(chatsGoneProvider));
  EXPECT_EQ(container->read(connectionMonitorProvider), monitor);
  // connectionStatusNow needs a Ref, which a small provider made here supplies.
  const Provider<ConnectionStatus> statusNow{"statusNow", [](Ref& ref) { return connectionStatusNow(ref); }};
  EXPECT_EQ(container->read(statusNow), ConnectionStatus::online);
}

TEST_F(ApiProvidersTest, DisposingDetachesTheClientsProbeButNotAnother) {
  container->read(apiClientProvider);
  int otherProbes = 0;
  // Attached after the client was read, so disposing the container has to leave this later probe
  // in place.
  monitor->attachProbe([&]() -> QCoro::Task<bool> {
    ++otherProbes;
    co_return true;
  });
  container->dispose();
  monitor->reportUnreachable();
  // Long enough for one probe to run, which the count of 1 confirms.
  time.advance(3s);
  EXPECT_EQ(otherProbes, 1);

  // Without another probe, nothing probes after the container is gone.
  auto second = std::make_shared<ApiConnectionMonitor>(time.clock());
  ProviderContainer other({appConfigProvider.overrideWithValue(
                               AppConfig{Backend::api, QStringLiteral("https://localhost:1"), AppEnvironment::staging}),
                           secureStoreProvider.overrideWithValue(std::make_shared<InMemorySecureStore>()),
                           apiConnectionMonitorProvider.overrideWithValue(second)});
  other.read(apiClientProvider);
  other.dispose();
  second->reportUnreachable();
  // With no probe left to answer, a whole minute passes and the status stays at connecting.
  time.advance(60s);
  EXPECT_EQ(second->status(), ConnectionStatus::connecting);
}

TEST_F(ApiProvidersTest, SignalsStartWithTheirSourceAndFollowIt) {
  // Reported before the first read, so the signals must take their starting value from the
  // lifecycle.
  lifecycle->report(AppLifecycleState::hidden);
  const auto live = container->read(liveSignalProvider);
  const auto foreground = container->read(foregroundSignalProvider);
  const auto visible = container->read(visibleSignalProvider);
  EXPECT_FALSE(live->isForeground());
  EXPECT_FALSE(foreground->isForeground());
  EXPECT_FALSE(visible->isForeground());

  std::vector<bool> heard;
  auto sub = live->watch().listen([&](const bool& v) { heard.push_back(v); });
  lifecycle->report(AppLifecycleState::resumed);
  lifecycle->report(AppLifecycleState::hidden);
  lifecycle->report(AppLifecycleState::paused);
  // Three reports give two events: resumed gives true, hidden gives false, and paused is still not
  // foreground, so false is not repeated.
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
  EXPECT_EQ(container->read(liveSignalProvider), live);
}

TEST_F(ApiProvidersTest, HeadersReadTheVersionWhenFirstBuilt) {
  const auto headers = container->read(clientHeadersProvider);
  const auto map = waitForTask(headers->read(), 5000ms);
  EXPECT_TRUE(map.value("user-agent").startsWith("Talvio/"));
  EXPECT_EQ(map.value("x-platform"), currentPlatformKey().toUtf8());
}

}  // namespace
}  // namespace talvio
