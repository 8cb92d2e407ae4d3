#include "shared/store/talvio_database_provider.h"

#include "core/config/support_directory.h"
#include "core/db/sqlite_library.h"
#include "shared/store/database_opener.h"
#include "shared/store/store_repair.h"
#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/security/secure_store_provider.h"
#include "core/security/tls_trust.h"
#include "core/utils/clock.h"

#include <stdexcept>
#include <utility>

namespace talvio {

const Provider<QString> databaseDirectoryProvider{QStringLiteral("databaseDirectoryProvider"),
                                                  [](Ref&) { return applicationSupportDirectory(); }};

const Provider<std::chrono::milliseconds> storeCheckDelayProvider{
    QStringLiteral("storeCheckDelayProvider"), [](Ref&) { return std::chrono::milliseconds(std::chrono::seconds(30)); }};

namespace {

QCoro::Task<> checkStoreIntegrity(std::weak_ptr<TalvioDatabase> weak) {
  const std::shared_ptr<TalvioDatabase> db = weak.lock();
  if (!db || db->executor().isClosed()) co_return;
  try {
    auto checking = db->executor().checkIntegrity();
    if (!co_await std::move(checking)) {
      developerLog(QStringLiteral("talvio.db"), LogLevel::warning,
                   QStringLiteral("the integrity check found the local store damaged"));
    }
  } catch (...) {
    developerLog(QStringLiteral("talvio.db"), LogLevel::warning, QStringLiteral("could not check the local store"),
                 std::current_exception());
  }
}

}  // namespace

const FutureProvider<std::shared_ptr<TalvioDatabase>> talvioDatabaseProvider{
    QStringLiteral("talvioDatabaseProvider"), [](Ref& ref) -> QCoro::Task<std::shared_ptr<TalvioDatabase>> {
      std::shared_ptr<SecureStore> store = ref.watch(secureStoreProvider);
      const QString directory = ref.read(databaseDirectoryProvider);
      const std::shared_ptr<StoreRepair> repair = ref.read(storeRepairProvider);
      // SQLCipher first: loaded beside the TLS library, it would queue behind it
      // on the loader. The TLS library loads while the store opens, unless the
      // stored session's check has it loading already.
      sqlite();
      startPreparingTls();
      std::shared_ptr<TalvioDatabase> db = co_await openTalvioDatabase(directory, std::move(store), repair);
      if (!ref.mounted()) {
        co_await db->close();
        throw std::logic_error("The provider scope ended while opening the database.");
      }
      // A read that finds the file damaged has the store rebuilt: this build
      // ends and the next opening starts from what the damaged file still gives.
      auto handled = std::make_shared<bool>(false);
      auto damage = std::make_shared<Subscription>(
          db->executor().damageFound().listen([self = ref, repair, handled](const bool&) {
            if (std::exchange(*handled, true)) return;
            repair->reportDamage();
            self.invalidateSelf();
          }));
      // Damage that no read meets (a page only an index or a rare query
      // reaches) is found by a check in the background, once things have settled.
      std::shared_ptr<TimerHandle> check = Clock::current().startTimer(
          ref.read(storeCheckDelayProvider), [weak = std::weak_ptr<TalvioDatabase>(db)] {
            spawn(checkStoreIntegrity(weak));
          });
      // The close is only started; the next opening waits for it (see openTalvioDatabase).
      ref.onDispose([db, damage, check]() mutable {
        check.reset();
        damage->cancel();
        spawn(db->close());
      });
      co_return db;
    }};

}  // namespace talvio
