#include "shared/store/database_opener.h"

#include "core/db/database_error.h"
#include "core/db/database_key.h"
#include "core/db/sqlite_library.h"
#include "core/db/talvio_schema.h"
#include "core/db/wal_check.h"
#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/utils/private_files.h"
#include "core/utils/reactive/stream_await.h"
#include "core/utils/reactive/value_stream.h"
#include "shared/store/daos/outbox_dao.h"
#include "shared/store/store_repair.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QPromise>
#include <QThreadPool>

#include <atomic>
#include <optional>
#include <stdexcept>

namespace talvio {

namespace {

const QString kOpenerLog = QStringLiteral("talvio.db");

std::atomic<int>& busyTimeoutMs() {
  static std::atomic<int> timeout{5000};
  return timeout;
}

// What a file of the store holds, as far as the key can tell.
enum class StoreFileState {
  absent,
  opens,
  // Zero bytes: whatever it held is gone.
  empty,
  // SQLite's "not a database": another key, or a damaged first page.
  unreadable,
  // SQLite's "corrupt": a page the file needs is damaged or missing.
  damaged,
};

// Opens the file with `key` and reads its schema, and with `deep` every page.
// Failures other than the file's own state are thrown.
StoreFileState inspectStoreFile(const QString& path, const QString& key, bool deep) {
  const QFileInfo info(path);
  if (!info.exists()) return StoreFileState::absent;
  if (info.size() == 0) return StoreFileState::empty;
  sqlite3* db = nullptr;
  const QByteArray file = path.toUtf8();
  const int opened = sqlite().openV2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
  StoreFileState state = StoreFileState::opens;
  try {
    if (opened != SQLITE_OK) {
      throw DatabaseException(db ? sqlite().extendedErrcode(db) : opened, QStringLiteral("could not open the file"));
    }
    sqlite().extendedResultCodes(db, 1);
    silenceSqlCipherLog(db);
    applyDatabaseKey(db, key);
    requireSqlCipher(db);
    sqlite().busyTimeout(db, busyTimeoutMs().load());
    const char* sql = deep ? "PRAGMA quick_check;" : "SELECT count(*) FROM sqlite_master;";
    sqlite3_stmt* statement = nullptr;
    int code = sqlite().prepareV2(db, sql, -1, &statement, nullptr);
    bool ok = true;
    if (code == SQLITE_OK) {
      code = sqlite().step(statement);
      if (deep && code == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite().columnText(statement, 0));
        ok = text && QByteArray(text) == "ok";
      }
    }
    sqlite().finalize(statement);
    if (code != SQLITE_ROW && code != SQLITE_DONE) {
      throw DatabaseException(sqlite().extendedErrcode(db), QStringLiteral("inspecting the store failed"));
    }
    if (!ok) state = StoreFileState::damaged;
  } catch (const DatabaseException& error) {
    sqlite().closeV2(db);
    if (error.primaryCode() == SQLITE_NOTADB) return StoreFileState::unreadable;
    if (error.primaryCode() == SQLITE_CORRUPT) return StoreFileState::damaged;
    throw;
  } catch (...) {
    sqlite().closeV2(db);
    throw;
  }
  sqlite().closeV2(db);
  return state;
}

QString reasonOf(StoreFileState state) {
  switch (state) {
    case StoreFileState::empty:
      return QStringLiteral("its file was empty");
    case StoreFileState::unreadable:
      return QStringLiteral("its key does not open it (SQLITE_NOTADB)");
    case StoreFileState::damaged:
      return QStringLiteral("it is damaged (SQLITE_CORRUPT)");
    case StoreFileState::absent:
    case StoreFileState::opens:
      break;
  }
  return QString();
}

// What the opening found and did before the connection opens.
struct StoreAssessment {
  // Why the cache was rebuilt, when it was.
  QString cacheRebuilt;
  // Why the outbox store was rebuilt, when it was.
  QString outboxRebuilt;
  // Unsent messages were in a file that could not be read.
  bool unsentLost = false;
  // The outbox store opens, but its log drops commits that are in it.
  bool outboxLogTorn = false;
  StoreSalvage salvage;

  bool rebuilt() const { return !cacheRebuilt.isEmpty() || !outboxRebuilt.isEmpty(); }
  // Whether the user is told: something was rebuilt, or unsent messages are gone.
  bool toTell() const { return rebuilt() || outboxLogTorn; }
  StoreDamage damage() const {
    if (!cacheRebuilt.isEmpty()) return StoreDamage::cache;
    if (!outboxRebuilt.isEmpty()) return StoreDamage::outbox;
    return StoreDamage::outboxLog;
  }
};

bool anyStoreFileExists(const QString& mainFile) {
  for (const QString& file : {mainFile, outboxFileFor(mainFile)}) {
    if (QFileInfo::exists(file)) return true;
  }
  return false;
}

// Runs on a short-lived worker that gets only the paths and the key.
StoreAssessment assessStore(const QString& path, const QString& key, bool keyIsNew, bool damageReported) {
  StoreAssessment out;
  const QString outboxPath = outboxFileFor(path);
  if (keyIsNew) {
    // Nothing can read files written under a key that is gone. After a
    // sign-out the wipe has deleted them already.
    if (anyStoreFileExists(path)) {
      out.cacheRebuilt = QStringLiteral("its key was missing");
      out.unsentLost = QFileInfo(outboxPath).size() > 0;
    }
    deleteStoreFiles(path);
    return out;
  }

  // Read before anything opens the store: opening replays the log and may
  // fold it into the file, and SQLite says nothing of commits it skips.
  const bool outboxLogTorn = checkWal(outboxPath + QStringLiteral("-wal")) == WalState::dropsCommits;
  // The outbox store is small: every page is checked.
  const StoreFileState outbox = inspectStoreFile(outboxPath, key, true);
  if (outbox == StoreFileState::damaged) {
    out.salvage = salvageUnsent(outboxPath, key);
    out.outboxRebuilt = reasonOf(outbox);
    // What the damaged pages held is not known.
    out.unsentLost = true;
    deleteDatabaseFiles(outboxPath);
  } else if (outbox == StoreFileState::opens && outboxLogTorn) {
    out.outboxLogTorn = true;
    out.unsentLost = true;
  } else if (outbox == StoreFileState::empty || outbox == StoreFileState::unreadable) {
    out.outboxRebuilt = reasonOf(outbox);
    out.unsentLost = true;
    deleteDatabaseFiles(outboxPath);
  }

  // The cache can be large: its first page and schema here; damage further
  // in is found by the read that meets it, or by the check after start.
  StoreFileState cache = StoreFileState::damaged;
  if (!damageReported) cache = inspectStoreFile(path, key, false);
  if (cache == StoreFileState::absent || cache == StoreFileState::opens) return out;
  out.cacheRebuilt = damageReported ? QStringLiteral("a read found it damaged (SQLITE_CORRUPT)") : reasonOf(cache);
  // A cache file of an earlier version still holds the outbox.
  if (cache == StoreFileState::damaged) {
    StoreSalvage legacy = salvageUnsent(path, key);
    for (SalvagedTable& table : legacy.tables) out.salvage.tables.push_back(std::move(table));
  }
  deleteDatabaseFiles(path);
  return out;
}

}  // namespace

QString outboxFileFor(const QString& mainFile) { return QFileInfo(mainFile).dir().filePath(outboxFileName); }

void deleteDatabaseFiles(const QString& mainFile) {
  for (const QString& suffix :
       {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
    const QString file = mainFile + suffix;
    if (!QFileInfo::exists(file)) continue;
    if (!QFile::remove(file)) throw std::runtime_error("could not delete a database file");
  }
}

void deleteStoreFiles(const QString& mainFile) {
  deleteDatabaseFiles(mainFile);
  deleteDatabaseFiles(outboxFileFor(mainFile));
}

bool probe(const QString& path, const QString& key) {
  if (!QFileInfo::exists(path)) return true;
  sqlite3* db = nullptr;
  const QByteArray file = path.toUtf8();
  const int opened = sqlite().openV2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
  try {
    if (opened != SQLITE_OK) {
      throw DatabaseException(db ? sqlite().extendedErrcode(db) : opened, QStringLiteral("could not open the file"));
    }
    sqlite().extendedResultCodes(db, 1);
    silenceSqlCipherLog(db);
    applyDatabaseKey(db, key);
    requireSqlCipher(db);
    char* message = nullptr;
    const int code = sqlite().exec(db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, &message);
    sqlite().free(message);
    if (code != SQLITE_OK) throw DatabaseException(sqlite().extendedErrcode(db), QStringLiteral("probe failed"));
  } catch (const DatabaseException& error) {
    sqlite().closeV2(db);
    if (error.primaryCode() == SQLITE_NOTADB) return false;
    throw;
  } catch (...) {
    sqlite().closeV2(db);
    throw;
  }
  sqlite().closeV2(db);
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

std::chrono::milliseconds storeBusyTimeout() { return std::chrono::milliseconds(busyTimeoutMs().load()); }

void setStoreBusyTimeout(std::chrono::milliseconds timeout) { busyTimeoutMs() = int(timeout.count()); }

void applyStoreSettings(SqlConnection& connection) {
  // Another process (a second instance, a tool) may be writing: wait for it
  // rather than fail at once.
  sqlite().busyTimeout(connection.handle(), busyTimeoutMs().load());
  connection.select(QStringLiteral("PRAGMA journal_mode = WAL;"));
  connection.exec(QStringLiteral("PRAGMA synchronous = NORMAL;"));
  connection.exec(QStringLiteral("PRAGMA cache_size = -32768;"));
  connection.exec(QStringLiteral("PRAGMA temp_store = MEMORY;"));
  // A large sync grows the WAL; after a checkpoint it shrinks back to this.
  connection.select(QStringLiteral("PRAGMA journal_size_limit = 67108864;"));
}

void attachOutboxStore(SqlConnection& connection, const QString& path, const QString& key) {
  if (!isValidDatabaseKey(key)) throw std::invalid_argument("The database key must be 64 hex digits.");
  // Bound values: the path and the raw key never become SQL text.
  connection.execute(QStringLiteral("ATTACH DATABASE ? AS outbox_store KEY ?"),
                     {path, QStringLiteral("x'%1'").arg(key)});
  connection.select(QStringLiteral("PRAGMA outbox_store.journal_mode = WAL;"));
  // Unsent messages are the one thing here the server cannot give back: each
  // commit waits until it is on the disk.
  connection.exec(QStringLiteral("PRAGMA outbox_store.synchronous = FULL;"));
  connection.select(QStringLiteral("PRAGMA outbox_store.journal_size_limit = 1048576;"));
}

namespace {

// How many openings of each store file are under way (UI thread only).
std::shared_ptr<ValueStream<int>> openingsOf(const QString& path) {
  static QHash<QString, std::shared_ptr<ValueStream<int>>> openings;
  auto& slot = openings[path];
  if (!slot) slot = std::make_shared<ValueStream<int>>(0);
  return slot;
}

// Counts one opening from its start to its end, whichever way it ends. The end
// is told from the event loop: a waiter does not run inside the opening's end.
class OpeningHold {
 public:
  explicit OpeningHold(const QString& path) : openings_(openingsOf(path)) { openings_->set(openings_->value() + 1); }
  ~OpeningHold() {
    if (auto* application = QCoreApplication::instance()) {
      QMetaObject::invokeMethod(
          application, [openings = openings_] { openings->set(openings->value() - 1); }, Qt::QueuedConnection);
    }
  }
  OpeningHold(const OpeningHold&) = delete;
  OpeningHold& operator=(const OpeningHold&) = delete;

 private:
  std::shared_ptr<ValueStream<int>> openings_;
};

QCoro::Task<> logFailedRestore(QFuture<int> restored) {
  try {
    co_await restored;
  } catch (...) {
    developerLog(kOpenerLog, LogLevel::warning, QStringLiteral("could not bring back the rows of unsent messages"),
                 std::current_exception());
  }
}

}  // namespace

QCoro::Task<> waitForOpenings(QString mainFile) {
  const auto openings = openingsOf(mainFile);
  if (openings->value() == 0) co_return;
  co_await firstWhere(openings->watch(), [](int running) { return running == 0; });
}

QCoro::Task<std::shared_ptr<TalvioDatabase>> openTalvioDatabase(QString directory, std::shared_ptr<SecureStore> store,
                                                                std::shared_ptr<StoreRepair> repair) {
  const QString path = QDir(directory).filePath(databaseFileName);
  const OpeningHold opening(path);
  const QString outboxPath = outboxFileFor(path);
  const DatabaseKey key = co_await loadOrCreateDatabaseKey(*store);
  // A connection still closing (say, right after a wipe) must be gone before
  // its files are deleted or probed, or its last checkpoint would land in the new file.
  co_await QueryExecutor::waitForCloses(path);
  const bool damageReported = repair && repair->takeDamage();
  // The assessment runs on the store's own thread right before its connection
  // opens, and the first job is queued behind it at once: the connection opens
  // without waiting for this thread to read the outcome.
  auto assessing = std::make_shared<QPromise<StoreAssessment>>();
  assessing->start();
  QFuture<StoreAssessment> assessed = assessing->future();
  auto salvage = std::make_shared<StoreSalvage>();
  auto assess = [path, directory, hex = key.hex, isNew = key.isNew, damageReported, assessing, salvage] {
    try {
      StoreAssessment assessment = assessStore(path, hex, isNew, damageReported);
      makePrivateDirectory(directory);
      *salvage = std::move(assessment.salvage);
      assessing->addResult(std::move(assessment));
    } catch (...) {
      assessing->setException(std::current_exception());
      assessing->finish();
      throw;
    }
    assessing->finish();
  };
  auto setupWithKey = [hex = key.hex, path, outboxPath](SqlConnection& connection) {
    silenceSqlCipherLog(connection.handle());
    applyDatabaseKey(connection.handle(), hex);
    requireSqlCipher(connection.handle());
    applyStoreSettings(connection);
    attachOutboxStore(connection, outboxPath, hex);
    TalvioSchema::prepareOutboxStore(connection);
    // The files exist from here on; their companions take their mode.
    for (const QString& file : {path, outboxPath}) {
      for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        makePrivateFile(file + suffix);
      }
    }
  };
  auto db = std::make_shared<TalvioDatabase>(QueryExecutor::create(
      path, std::move(setupWithKey), TalvioSchema::migration(), TalvioSchema::trackedRows(), std::move(assess)));
  // Unsent messages whose rows the cache lost (a rebuilt cache, or a process
  // that ended between the two commits of queueing) get them back. The first
  // job of the connection: every later statement sees the rows.
  auto restoring = std::make_shared<QPromise<int>>();
  restoring->start();
  QFuture<int> restored = restoring->future();
  auto unsent = std::make_shared<int>(0);
  db->executor().submit(
      [salvage, unsent](SqlConnection& connection) {
        restoreSalvage(connection, *salvage);
        OutboxDao::restoreRowsIn(connection);
        *unsent = OutboxDao::countIn(connection);
      },
      true,
      [restoring, unsent](std::exception_ptr error) {
        if (error) {
          restoring->setException(error);
        } else {
          restoring->addResult(*unsent);
        }
        restoring->finish();
      });

  const StoreAssessment assessment = co_await assessed;
  if (!assessment.cacheRebuilt.isEmpty()) {
    developerLog(kOpenerLog, LogLevel::warning,
                 QStringLiteral("the local store starts empty: ") + assessment.cacheRebuilt);
  }
  if (!assessment.outboxRebuilt.isEmpty()) {
    developerLog(kOpenerLog, LogLevel::warning,
                 QStringLiteral("the outbox store starts again: ") + assessment.outboxRebuilt);
  }
  if (assessment.outboxLogTorn) {
    developerLog(kOpenerLog, LogLevel::warning,
                 QStringLiteral("the outbox store's log is damaged: its last commits are lost"));
  }
  if (!assessment.toTell()) {
    // Not awaited: the store is in use while the rows come back.
    spawn(logFailedRestore(std::move(restored)));
    co_return db;
  }
  const int kept = co_await restored;
  const StoreRepaired what{kept, assessment.unsentLost, assessment.damage()};
  if (repair) {
    repair->repaired(what);
  } else {
    StoreRepair().repaired(what);
  }
  co_return db;
}

}  // namespace talvio
