#pragma once

#include "core/config/config_providers.h"
#include "shared/store/talvio_database_provider.h"
#include "core/di/di.h"
#include "core/security/secure_store_provider.h"
#include "core/utils/wait_for.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/keyring.h"
#include "support/dev_server.h"

#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace talvio::accounttest {

// The app's container over the dev backend and a keyring of the test's own,
// for tests of screens and providers that need the demo user signed in.
class SignedInContainerTest : public DevServerTest {
 protected:
  void SetUp() override {
    DevServerTest::SetUp();
    SKIP_WITHOUT_KEYRING();
  }

  void TearDown() override {
    // The store closes on its worker thread; an unlinked file closes as well.
    if (container) container->dispose();
  }

  void start(std::vector<Override> overrides = {}) {
    AppConfig config = AppConfig::fromEnvironment();
    config.apiBaseUrl = server().baseUrl();
    overrides.push_back(
        secureStoreProvider.overrideWithValue(std::shared_ptr<SecureStore>(authtest::keyringForThisTest())));
    overrides.push_back(appConfigProvider.overrideWithValue(config));
    // Every test has a store of its own, never the user's.
    overrides.push_back(databaseDirectoryProvider.overrideWithValue(databaseDir.path()));
    container = std::make_unique<ProviderContainer>(std::move(overrides));
  }

  // Signs the demo user in through the auth repository, as the sign-in screen does.
  void signIn() {
    auto signIn =
        container->read(authRepositoryProvider)->signIn(QStringLiteral("012 345 678"), QStringLiteral("talvio-demo"));
    const auto outcome = waitForTask(std::move(signIn));
    ASSERT_TRUE(outcome.ok()) << outcome.toString().toStdString();
  }

  QTemporaryDir databaseDir;
  std::unique_ptr<ProviderContainer> container;
};

}  // namespace talvio::accounttest
