#include "core/db/database_opener.h"

#include "core/db/database_error.h"
#include "core/db/database_key.h"
#include "core/db/store_repair.h"
#include "core/db/talvio_schema.h"
#include "core/utils/private_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QThreadPool>

#include <sqlcipher/sqlite3.h>

#include <stdexcept>

namespace talvio {

void deleteDatabaseFiles(const QString& mainFile) {
  for (const QString& suffix :
       {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
    const QString file = mainFile + suffix;
    if (!QFileInfo::exists(file)) continue;
    if (!QFile::remove(file)) throw std::runtime_error("could not delete a database file");
  }
}

bool probe(const QString& path, const QString& key) {
  if (!QFileInfo::exists(path)) return true;
  sqlite3* db = nullptr;
  const QByteArray file = path.toUtf8();
  const int opened = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
  try {
    if (opened != SQLITE_OK) {
      throw DatabaseException(db ? sqlite3_extended_errcode(db) : opened, QStringLiteral("could not open the file"));
    }
    sqlite3_extended_result_codes(db, 1);
    silenceSqlCipherLog(db);
    applyDatabaseKey(db, key);
    requireSqlCipher(db);
    char* message = nullptr;
    const int code = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, &message);
    sqlite3_free(message);
    if (code != SQLITE_OK) throw DatabaseException(sqlite3_extended_errcode(db), QStringLiteral("probe failed"));
  } catch (const DatabaseException& error) {
    sqlite3_close_v2(db);
    if (error.primaryCode() == SQLITE_NOTADB) return false;
    throw;
  } catch (...) {
    sqlite3_close_v2(db);
    throw;
  }
  sqlite3_close_v2(db);
  return true;
}

QCoro::Task<bool> probeInBackground(QString path, QString key) {
  struct Outcome {
    bool opens = false;
    std::exception_ptr error;
  };
  auto outcome = std::make_shared<Outcome>();
  detail::PendingCall done;
  // A pool thread gets only the path and the key; the answer comes back through the event loop.
  QThreadPool::globalInstance()->start([path, key, outcome, &done] {
    try {
      outcome->opens = probe(path, key);
    } catch (...) {
      outcome->error = std::current_exception();
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&done] { done.finish({}); }, Qt::QueuedConnection);
  });
  co_await done.wait();
  if (outcome->error) std::rethrow_exception(outcome->error);
  co_return outcome->opens;
}

void applyStoreSettings(SqlConnection& connection) {
  connection.select(QStringLiteral("PRAGMA journal_mode = WAL;"));
  connection.exec(QStringLiteral("PRAGMA synchronous = NORMAL;"));
  connection.exec(QStringLiteral("PRAGMA cache_size = -32768;"));
  connection.exec(QStringLiteral("PRAGMA temp_store = MEMORY;"));
  // A large sync grows the WAL; after a checkpoint it shrinks back to this.
  connection.select(QStringLiteral("PRAGMA journal_size_limit = 67108864;"));
}

QCoro::Task<std::shared_ptr<TalvioDatabase>> openTalvioDatabase(QString directory, std::shared_ptr<SecureStore> store,
                                                                std::shared_ptr<StoreRepair> repair) {
  const QString path = QDir(directory).filePath(databaseFileName);
  const DatabaseKey key = co_await loadOrCreateDatabaseKey(*store);
  // A connection still closing (say, right after a wipe) must be gone before
  // its files are deleted or probed, or its last checkpoint would land in the new file.
  co_await QueryExecutor::waitForCloses(path);
  if (key.isNew) deleteDatabaseFiles(path);
  bool damaged = repair && repair->takeDamage();
  if (!damaged) {
    // Only the first page and the schema are read: cheap on any size of store.
    // Damage further in is found by the read that meets it.
    try {
      if (!co_await probeInBackground(path, key.hex)) deleteDatabaseFiles(path);
    } catch (const DatabaseException& error) {
      if (error.primaryCode() != SQLITE_CORRUPT) throw;
      damaged = true;
    }
  }
  std::optional<StoreSalvage> salvage;
  if (damaged) salvage = co_await salvageAndDeleteInBackground(path, key.hex);
  makePrivateDirectory(directory);

  auto setupWithKey = [hex = key.hex, path](SqlConnection& connection) {
    // The file exists from here on; its companions take its mode.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
      makePrivateFile(path + suffix);
    }
    silenceSqlCipherLog(connection.handle());
    applyDatabaseKey(connection.handle(), hex);
    requireSqlCipher(connection.handle());
    applyStoreSettings(connection);
  };
  auto db = std::make_shared<TalvioDatabase>(
      QueryExecutor::create(path, std::move(setupWithKey), TalvioSchema::migration(), TalvioSchema::trackedRows()));
  if (salvage) {
    const int kept = salvage->keptMessages();
    // Its own statement: g++ 12 destroys a temporary inside an awaited call twice.
    auto restoring = db->executor().transaction(
        [salvage = std::move(*salvage)](SqlConnection& connection) { restoreSalvage(connection, salvage); });
    co_await std::move(restoring);
    if (repair) {
      repair->repaired(kept);
    } else {
      StoreRepair().repaired(kept);
    }
  }
  co_return db;
}

}  // namespace talvio
