#pragma once

#include "shared/store/talvio_database.h"
#include "core/security/secure_store.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>

namespace talvio {

// The database file's name in the application support directory.
inline const QString databaseFileName = QStringLiteral("talvio.sqlite");
// The outbox store's file, beside it (see TalvioSchema).
inline const QString outboxFileName = QStringLiteral("talvio-outbox.sqlite");

// The outbox store's file beside the database file `mainFile`.
QString outboxFileFor(const QString& mainFile);

// Deletes the file and its "-wal", "-shm" and "-journal" companions, each
// when it exists. Throws std::runtime_error when a file cannot be deleted.
void deleteDatabaseFiles(const QString& mainFile);
// deleteDatabaseFiles() of the database file and of its outbox store.
void deleteStoreFiles(const QString& mainFile);

// Whether `key` opens the file at `path` (true when there is no file yet).
// False only for result code 26 (not a database, or the wrong key); any other
// failure is thrown.
bool probe(const QString& path, const QString& key);
// probe() in a short-lived worker that gets only the path and the key.
QCoro::Task<bool> probeInBackground(QString path, QString key);

// The store's connection settings, after the key: WAL with synchronous=NORMAL
// (a commit reaches the WAL file without waiting for the disk; a killed
// process keeps every committed transaction, a power cut may lose the last
// ones but never leaves a torn file), a 32 MiB page cache so that decrypted
// pages are reused instead of decrypted again, temporary sorts in memory, and
// a wait of storeBusyTimeout() for a file another process is writing.
void applyStoreSettings(SqlConnection& connection);

// Attaches the outbox store at `path` under the key, as TalvioSchema's
// outboxStore, with its own settings: WAL with synchronous=FULL, so that a
// commit is on the disk before it returns.
void attachOutboxStore(SqlConnection& connection, const QString& path, const QString& key);

// How long a statement waits for a file that another connection (another
// process, a tool) is writing before it fails with SQLITE_BUSY. Tests shorten it.
std::chrono::milliseconds storeBusyTimeout();
void setStoreBusyTimeout(std::chrono::milliseconds timeout);

class StoreRepair;

// Gets the key, settles what the key cannot explain and returns a database
// whose connection is already opening, on its own thread, right behind that
// look at the files. A cache file that cannot be
// read (the wrong key, a damaged header, an empty or cut-off file, or damage a
// read met and marked in `repair`) is rebuilt empty; the outbox store keeps
// the unsent messages, whose rows come back into the cache. A damaged outbox
// store gives what can still be read of it. Every rebuild is logged with its
// reason, and `repair` tells the user what was kept.
QCoro::Task<std::shared_ptr<TalvioDatabase>> openTalvioDatabase(QString directory, std::shared_ptr<SecureStore> store,
                                                                std::shared_ptr<StoreRepair> repair = nullptr);

// Returns once no openTalvioDatabase() of the store at `mainFile` is under
// way. A wipe waits for them before it takes the key and the files away: an
// opening would read the files as they go, or write a key after the wipe.
QCoro::Task<> waitForOpenings(QString mainFile);

}  // namespace talvio
