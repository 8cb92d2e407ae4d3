#pragma once

#include "shared/store/talvio_database.h"
#include "core/di/provider.h"

#include <chrono>
#include <memory>

namespace talvio {

// The open local store, kept alive for the container's life. Its only reader
// is the local cache; the local data wipe invalidates it, which closes the
// database, and the next read opens it again (under a new key after a wipe).
extern const FutureProvider<std::shared_ptr<TalvioDatabase>> talvioDatabaseProvider;

// Where the database file lives; tests point it at a temporary folder.
extern const Provider<QString> databaseDirectoryProvider;

// How long after an opening the store's integrity is checked in the
// background (QueryExecutor::checkIntegrity); damage found is repaired like
// damage a read meets. Tests shorten it.
extern const Provider<std::chrono::milliseconds> storeCheckDelayProvider;

}  // namespace talvio
