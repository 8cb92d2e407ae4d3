/*
 * Rescues unsent messages from a damaged store and puts them into its replacement. salvageUnsent()
 * reads the outbox and then the cached messages with the same client_id;
 * salvageAndDeleteInBackground() does this on a worker thread and deletes the files afterwards.
 * restoreSalvage() then fills the new store, whose tables must exist by that time. StoreRepair
 * holds the damage flag between a report and its pickup, and announces the finished repair.
 */
#include "core/db/store_repair.h"

#include "core/db/sql_connection.h"

#include "core/db/database_error.h"
#include "core/db/database_key.h"
#include "core/db/database_opener.h"
#include "core/diagnostics/developer_log.h"

#include <QCoroFuture>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlcipher/sqlite3.h>

#include <exception>
#include <optional>
#include <utility>
#include <stdexcept>

namespace talvio {

namespace {

const QString kStoreRepairLog = QStringLiteral("talvio.db");
const QString kOutbox = QStringLiteral("outbox");
const QString kMessages = QStringLiteral("cached_messages");
const QString kClientId = QStringLiteral("client_id");

// Steps one query over the damaged file and keeps every row it gives before
// the first failure; a row whose key was already kept is skipped.
void readUntilFailure(sqlite3* db, const QString& sql, const std::optional<QString>& argument, SalvagedTable& into,
                      QSet<QString>& keys) {
  sqlite3_stmt* statement = nullptr;
  const QByteArray text = sql.toUtf8();
  if (sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return;
  }
  if (argument) {
    const QByteArray value = argument->toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, as value is gone before the first step.
    sqlite3_bind_text64(statement, 1, value.constData(), static_cast<sqlite3_uint64>(value.size()), SQLITE_TRANSIENT,
                        SQLITE_UTF8);
  }
  const int count = sqlite3_column_count(statement);
  // The first query that prepares names the columns; later passes into the same table reuse them.
  if (into.columns.isEmpty()) {
    for (int c = 0; c < count; ++c) into.columns.append(QString::fromUtf8(sqlite3_column_name(statement, c)));
  }
  const auto keyColumn = into.columns.indexOf(kClientId);
  while (sqlite3_step(statement) == SQLITE_ROW) {
    std::vector<SqlValue> row;
    row.reserve(static_cast<std::size_t>(count));
    for (int c = 0; c < count; ++c) row.push_back(columnValue(statement, c));
    if (keyColumn >= 0 && keyColumn < count) {
      const auto* key = std::get_if<QString>(&row[static_cast<std::size_t>(keyColumn)]);
      // A row without a text client_id is skipped too, since the second pass could not tell
      // whether it was already kept.
      if (!key || keys.contains(*key)) continue;
      keys.insert(*key);
    }
    into.rows.push_back(std::move(row));
  }
  sqlite3_finalize(statement);
}

}  // namespace

int StoreSalvage::keptMessages() const {
  for (const SalvagedTable& table : tables) {
    // Only outbox rows count; the cached copies of the same messages would count them twice.
    if (table.table == kOutbox) return static_cast<int>(table.rows.size());
  }
  return 0;
}

StoreSalvage salvageUnsent(const QString& path, const QString& key) {
  StoreSalvage salvage;
  sqlite3* db = nullptr;
  const QByteArray file = path.toUtf8();
  // Without SQLITE_OPEN_CREATE a missing file is an error and gives an empty salvage, instead of
  // leaving a new empty database behind.
  if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return salvage;
  }
  try {
    sqlite3_extended_result_codes(db, 1);
    silenceSqlCipherLog(db);
    // SQLCipher needs the key before the first read of the file, so this comes ahead of every
    // query.
    applyDatabaseKey(db, key);
    // Reads on past a page count that the file no longer has (a cut-off file).
    sqlite3_exec(db, "PRAGMA writable_schema = ON;", nullptr, nullptr, nullptr);

    SalvagedTable outbox{kOutbox, {}, {}};
    QSet<QString> kept;
    // From both ends: a damaged page in the middle costs only its own rows.
    readUntilFailure(db, QStringLiteral("SELECT * FROM outbox ORDER BY rowid"), std::nullopt, outbox, kept);
    // If row 5 of 10 is unreadable, the first pass keeps 1 to 4 and this one 10 down to 6. In a
    // sound file it meets only known keys and adds nothing.
    readUntilFailure(db, QStringLiteral("SELECT * FROM outbox ORDER BY rowid DESC"), std::nullopt, outbox, kept);

    SalvagedTable messages{kMessages, {}, {}};
    QSet<QString> seen;
    for (const QString& clientId : std::as_const(kept)) {
      readUntilFailure(db, QStringLiteral("SELECT * FROM cached_messages WHERE client_id = ?"), clientId, messages,
                       seen);
    }
    salvage.tables.push_back(std::move(outbox));
    salvage.tables.push_back(std::move(messages));
  } catch (...) {
    // Whatever was not read is lost with the file; the store is rebuilt either way.
  }
  sqlite3_close_v2(db);
  return salvage;
}

// The strings are taken by value because the coroutine can outlive the caller's arguments.
QCoro::Task<StoreSalvage> salvageAndDeleteInBackground(QString path, QString key) {
  struct Outcome {
    StoreSalvage salvage;
    std::exception_ptr error;
  };
  // Its own statement: g++ 12 mishandles temporaries inside an awaited call.
  auto work = QtConcurrent::run([path, key] {
    Outcome out;
    out.salvage = salvageUnsent(path, key);
    try {
      deleteDatabaseFiles(path);
    } catch (...) {
      // The error travels back in the outcome and is rethrown after the await, in the coroutine
      // instead of on the worker thread.
      out.error = std::current_exception();
    }
    return out;
  });
  Outcome outcome = co_await work;
  if (outcome.error) std::rethrow_exception(outcome.error);
  co_return std::move(outcome.salvage);
}

void restoreSalvage(SqlConnection& connection, const StoreSalvage& salvage) {
  for (const SalvagedTable& table : salvage.tables) {
    if (table.rows.empty()) continue;
    // The names come from the new store's own schema; the damaged file only says which to fill.
    QStringList have;
    for (const SqlRow& row : connection.select(QStringLiteral("PRAGMA table_info(%1)").arg(table.table))) {
      // Column 1 of table_info is the name; column 0 is its position. A table the new store lacks
      // gives no rows, so it is skipped below.
      have.append(std::get<QString>(row.values().at(1)));
    }
    QStringList names;
    QList<qsizetype> from;
    for (qsizetype i = 0; i < table.columns.size(); ++i) {
      // With saved columns a, b, c and a new table that has a and c, names becomes a,c and from
      // becomes 0,2. The statement then ends in "(a,c) VALUES (?,?)", and b is left out.
      if (have.contains(table.columns[i])) {
        names.append(table.columns[i]);
        from.append(i);
      }
    }
    if (names.isEmpty()) continue;
    const QString sql = QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (%3)")
                            .arg(table.table, names.join(QLatin1Char(',')),
                                 QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    for (const auto& row : table.rows) {
      SqlArgs args;
      for (const qsizetype i : from) args.append(row[static_cast<std::size_t>(i)]);
      try {
        connection.execute(sql, args);
      } catch (const DatabaseException&) {
        // A row the new schema refuses is dropped; the others go in.
      }
    }
  }
}

bool StoreRepair::reportDamage() {
  // Only the first report returns true; repeated ones return false until takeDamage() clears the
  // flag.
  if (damaged_) return false;
  damaged_ = true;
  return true;
}

// Reads and clears the flag in one go, so one report is picked up once.
bool StoreRepair::takeDamage() { return std::exchange(damaged_, false); }

void StoreRepair::repaired(int keptMessages) {
  developerLog(
      kStoreRepairLog, LogLevel::warning,
      QStringLiteral("the local store was damaged and has been rebuilt (%1 unsent messages kept)").arg(keptMessages));
  notices_.add(StoreRepaired{keptMessages});
}

const Provider<std::shared_ptr<StoreRepair>> storeRepairProvider{QStringLiteral("storeRepairProvider"),
                                                                 [](Ref&) { return std::make_shared<StoreRepair>(); }};

}  // namespace talvio
