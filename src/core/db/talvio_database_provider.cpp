#include "core/db/talvio_database_provider.h"

#include "core/config/support_directory.h"
#include "core/db/database_opener.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/security/secure_store_provider.h"

#include <stdexcept>

namespace talvio {

const Provider<QString> databaseDirectoryProvider{QStringLiteral("databaseDirectoryProvider"),
                                                  [](Ref&) { return applicationSupportDirectory(); }};

const FutureProvider<std::shared_ptr<TalvioDatabase>> talvioDatabaseProvider{
    QStringLiteral("talvioDatabaseProvider"), [](Ref& ref) -> QCoro::Task<std::shared_ptr<TalvioDatabase>> {
      std::shared_ptr<SecureStore> store = ref.watch(secureStoreProvider);
      const QString directory = ref.read(databaseDirectoryProvider);
      std::shared_ptr<TalvioDatabase> db = co_await openTalvioDatabase(directory, std::move(store));
      if (!ref.mounted()) {
        co_await db->close();
        throw std::logic_error("The provider scope ended while opening the database.");
      }
      // The close is only started; the next opening waits for it (see openTalvioDatabase).
      ref.onDispose([db] { spawn(db->close()); });
      co_return db;
    }};

}  // namespace talvio
