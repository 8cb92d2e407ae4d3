#include "core/db/talvio_database_provider.h"

#include "core/config/support_directory.h"
#include "core/db/database_opener.h"
#include "core/db/store_repair.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/security/secure_store_provider.h"

#include <stdexcept>
#include <utility>

namespace talvio {

const Provider<QString> databaseDirectoryProvider{QStringLiteral("databaseDirectoryProvider"),
                                                  [](Ref&) { return applicationSupportDirectory(); }};

const FutureProvider<std::shared_ptr<TalvioDatabase>> talvioDatabaseProvider{
    QStringLiteral("talvioDatabaseProvider"), [](Ref& ref) -> QCoro::Task<std::shared_ptr<TalvioDatabase>> {
      std::shared_ptr<SecureStore> store = ref.watch(secureStoreProvider);
      const QString directory = ref.read(databaseDirectoryProvider);
      const std::shared_ptr<StoreRepair> repair = ref.read(storeRepairProvider);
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
      // The close is only started; the next opening waits for it (see openTalvioDatabase).
      ref.onDispose([db, damage] {
        damage->cancel();
        spawn(db->close());
      });
      co_return db;
    }};

}  // namespace talvio
