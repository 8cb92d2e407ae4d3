#pragma once

#include "core/network/api_client.h"
#include "core/network/client_headers.h"
#include "core/network/connection_monitor.h"
#include "core/network/device_identity.h"
#include "core/security/secure_random.h"
#include "core/network/foreground_signal.h"
#include "core/network/session_notices.h"
#include "core/utils/wait_for.h"
#include "features/auth/data/auth_interceptor.h"
#include "support/dev_server.h"
#include "support/fake_clock.h"
#include "support/in_memory_secure_store.h"

#include <utility>

namespace talvio::accounttest {

// The session's token, held in memory: these tests are about the requests, not the session's storage.
class TestTokens final : public BearerTokenSource {
 public:
  QCoro::Task<std::optional<QString>> bearerToken() override { co_return std::as_const(token); }
  std::optional<QString> token;
};

// An API client over the dev backend with a real session store; time and
// timers run on a fake clock, so pollers move only when a test says so.
class AccountBackendTest : public DevServerTest {
 protected:
  void SetUp() override {
    DevServerTest::SetUp();
    auto identities =
        std::make_shared<DeviceIdentityStore>(secure, std::make_shared<PluginDeviceDescriber>(QStringLiteral("linux")),
                                              secureRandom16, QStringLiteral("linux"));
    auto headers = std::make_shared<ClientHeaders>([identities] { return identities->read(); },
                                                   []() -> QCoro::Task<QString> { co_return QStringLiteral("1.0.0"); });
    api = std::make_shared<ApiClient>(server().baseUrl(), std::make_shared<ChatsGone>(), headers, monitor,
                                      std::make_shared<SessionRevocations>(),
                                      std::make_shared<AuthInterceptor>(sessions));
  }

  QString signIn(const QString& userId = QStringLiteral("user-demo")) {
    const QString token = server().createSession(userId);
    sessions->token = token;
    return token;
  }

  template <class T>
  T wait(QCoro::Task<T> task) {
    return waitForTask(std::move(task), std::chrono::seconds(15));
  }

  FakeClock clock{QDateTime::currentDateTimeUtc()};
  std::shared_ptr<InMemorySecureStore> secure = std::make_shared<InMemorySecureStore>();
  std::shared_ptr<TestTokens> sessions = std::make_shared<TestTokens>();
  std::shared_ptr<ApiConnectionMonitor> monitor = std::make_shared<ApiConnectionMonitor>(clock);
  std::shared_ptr<ValueForegroundSignal> foreground = std::make_shared<ValueForegroundSignal>(true);
  std::shared_ptr<ApiClient> api;
};

}  // namespace talvio::accounttest
