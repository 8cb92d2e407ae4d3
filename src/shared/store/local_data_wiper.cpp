#include "shared/store/local_data_wiper.h"

#include "shared/store/database_opener.h"
#include "core/db/local_data_wipe_hooks.h"
#include "shared/store/talvio_database_provider.h"
#include "core/di/retry.h"
#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/security/secure_store_keys.h"
#include "core/security/secure_store_provider.h"

#include <QDir>

namespace talvio {

namespace {

const QString kLocalDataWiperLog = QStringLiteral("talvio.local_data");

// "SecureStoreException" rather than "talvio::SecureStoreException".
QString shortTypeName(std::exception_ptr error) {
  const QString full = errorTypeName(error);
  return full.mid(full.lastIndexOf(QStringLiteral("::")) + (full.contains(QStringLiteral("::")) ? 2 : 0));
}

QCoro::Task<> clearRecordings(std::function<QCoro::Task<>(const Ref&)> hook, Ref ref) {
  try {
    co_await hook(ref);
  } catch (...) {
    developerLog(kLocalDataWiperLog, LogLevel::warning,
                 QStringLiteral("could not delete recordings: ") + shortTypeName(std::current_exception()));
  }
}

}  // namespace

QCoro::Task<> LocalDataWiper::wipe() {
  const Ref ref = ref_;
  const std::shared_ptr<SecureStore> store = ref.read(secureStoreProvider);
  const QString path = QDir(ref.read(databaseDirectoryProvider)).filePath(databaseFileName);
  // The store may be opening (a stored session is checked while it opens): it
  // is handed out first, and closed below like any open store.
  co_await waitForOpenings(path);
  for (const QLatin1String key : SecureStoreKeys::signOutWipeKeys) {
    try {
      co_await store->remove(key);
    } catch (...) {
      const auto error = std::current_exception();
      if (isProgrammingFault(error)) throw;
      developerLog(kLocalDataWiperLog, LogLevel::warning,
                   QStringLiteral("could not delete \"%1\": %2").arg(key, shortTypeName(error)));
    }
  }

  const auto hooks = ref.read(localDataWipeHooksProvider);
  if (hooks->recentsPrivacy) co_await hooks->recentsPrivacy(ref);
  if (hooks->clearNotifications) spawn(hooks->clearNotifications(ref));
  if (hooks->clearPhoneBadge) spawn(hooks->clearPhoneBadge(ref));
  if (hooks->wipeMediaStaging) spawn(hooks->wipeMediaStaging(ref));
  if (hooks->clearMediaMemoryCache) hooks->clearMediaMemoryCache(ref);
  if (hooks->clearVoiceRecordings) spawn(clearRecordings(hooks->clearVoiceRecordings, ref));

  ref.invalidate(talvioDatabaseProvider);
  if (hooks->invalidatePerUserState) hooks->invalidatePerUserState(ref);

  // The store's files go as well, once their connection has closed: without
  // the key they are unreadable anyway, and a key whose deletion failed would
  // open them for the next user. The next opening then finds nothing, where
  // files left under a missing key would read as a store that was lost.
  co_await QueryExecutor::waitForCloses(path);
  try {
    deleteStoreFiles(path);
  } catch (...) {
    developerLog(kLocalDataWiperLog, LogLevel::warning,
                 QStringLiteral("could not delete the database files: ") + shortTypeName(std::current_exception()));
  }
}

const Provider<std::shared_ptr<LocalDataWiper>> localDataWiperProvider{
    QStringLiteral("localDataWiperProvider"), [](Ref& ref) { return std::make_shared<LocalDataWiper>(ref); }};

}  // namespace talvio
