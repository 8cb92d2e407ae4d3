#pragma once

#include "core/di/di.h"
#include "core/network/api_client.h"
#include "core/security/secure_store.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/application/session_controller.h"
#include "features/auth/data/api_auth_repository.h"
#include "features/auth/data/api_session_store.h"
#include "features/auth/keyring.h"
#include "support/dev_server.h"
#include "core/config/config_providers.h"
#include "core/security/secure_store_keys.h"
#include "core/security/secure_store_provider.h"
#include "core/utils/wait_for.h"
#include "shared/store/database_opener.h"
#include "shared/store/talvio_database_provider.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace talvio {

// Header-only: the suite builds only its *_test.cpp files.
// One run of the app's auth stack against the dev backend: the real API client
// with the auth interceptor, the session stores over `store`, the repository,
// the real local data wipe, and the session controller driving the gate. The
// local store lives in `databaseDirectory`, or in a folder of the run's own.
class AuthHarness {
 public:
  AuthHarness(DevServer& server, std::shared_ptr<SecureStore> store, QString databaseDirectory = {});
  ~AuthHarness();

  // Builds the session controller, which starts the restore.
  std::shared_ptr<SessionController> startController();
  AppGate gate();

  // Local data of a signed-in user: the database key.
  void plantLocalData();
  bool localDataPresent();

  std::shared_ptr<SecureStore> store;
  std::shared_ptr<ApiSessionStore> sessions;
  std::shared_ptr<ApiClient> client;
  std::shared_ptr<ApiAuthRepository> repository;

 private:
  QTemporaryDir ownDirectory_;
  QString databaseFile_;
  std::unique_ptr<ProviderContainer> container_;
};

inline AuthHarness::AuthHarness(DevServer& server, std::shared_ptr<SecureStore> secure, QString databaseDirectory)
    : store(std::move(secure)) {
  if (databaseDirectory.isEmpty()) databaseDirectory = ownDirectory_.path();
  databaseFile_ = QDir(databaseDirectory).filePath(databaseFileName);
  AppConfig config = AppConfig::fromEnvironment();
  config.apiBaseUrl = server.baseUrl();
  container_ = std::make_unique<ProviderContainer>(
      std::vector<Override>{secureStoreProvider.overrideWithValue(store), appConfigProvider.overrideWithValue(config),
                            databaseDirectoryProvider.overrideWithValue(databaseDirectory)});
  sessions = container_->read(apiSessionStoreProvider);
  client = container_->read(apiClientProvider);
  repository = std::dynamic_pointer_cast<ApiAuthRepository>(container_->read(authRepositoryProvider));
}

// A store that a restore opened is closed before its folder goes.
inline AuthHarness::~AuthHarness() {
  container_->dispose();
  waitForTask(waitForOpenings(databaseFile_));
  waitForTask(QueryExecutor::waitForCloses(databaseFile_));
}

inline std::shared_ptr<SessionController> AuthHarness::startController() {
  return container_->read(sessionControllerProvider.notifier());
}

inline AppGate AuthHarness::gate() { return container_->read(sessionControllerProvider); }

inline void AuthHarness::plantLocalData() { waitForTask(store->write(SecureStoreKeys::dbKey, QStringLiteral("key"))); }

inline bool AuthHarness::localDataPresent() { return waitForTask(store->containsKey(SecureStoreKeys::dbKey)); }

}  // namespace talvio
