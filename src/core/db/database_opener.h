#pragma once

#include "core/db/talvio_database.h"
#include "core/security/secure_store.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace talvio {

// The database file's name in the application support directory.
inline const QString databaseFileName = QStringLiteral("talvio.sqlite");

// Deletes the file and its "-wal", "-shm" and "-journal" companions, each
// when it exists. Throws std::runtime_error when a file cannot be deleted.
void deleteDatabaseFiles(const QString& mainFile);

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
// pages are reused instead of decrypted again, and temporary sorts in memory.
void applyStoreSettings(SqlConnection& connection);

class StoreRepair;

// Gets the key, settles what the key cannot explain (deleting the files) and
// returns a database whose connection opens at its first statement. A damaged
// file (found here, or by a read that marked `repair`) is rebuilt empty with
// the unsent messages it still gives; `repair` hears of it.
QCoro::Task<std::shared_ptr<TalvioDatabase>> openTalvioDatabase(QString directory, std::shared_ptr<SecureStore> store,
                                                                std::shared_ptr<StoreRepair> repair = nullptr);

}  // namespace talvio
