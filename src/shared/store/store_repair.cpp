/*
 * Unsent messages are carried from a damaged store file into a rebuilt one, and the repair is
 * logged and announced. salvageUnsent() reads the outbox and its messages' rows through a raw
 * SQLite handle into memory, so it has to run while the old file still exists. restoreSalvage()
 * then inserts them into the new store, matching columns by name. StoreRepair holds the damage
 * mark between its report and its pickup, and passes each finished repair on as a notice that
 * noticeOf() turns into text.
 */
#include "shared/store/store_repair.h"

#include "core/db/sql_connection.h"
#include "core/db/sqlite_library.h"

#include "core/db/database_error.h"
#include "core/db/database_key.h"
#include "core/diagnostics/developer_log.h"
#include "l10n/app_localizations.h"

#include <QSet>

#include <exception>
#include <optional>
#include <utility>
#include <stdexcept>

namespace talvio {

namespace {

const QString kStoreRepairLog = QStringLiteral("talvio.db");
// These names label the salvaged tables and are also the tables restoreSalvage() inserts into, so
// they must match the new store's schema.
const QString kSalvagedOutbox = QStringLiteral("outbox");
const QString kSalvagedRows = QStringLiteral("outbox_rows");
const QString kSalvageKey = QStringLiteral("client_id");

// A failed prepare, as with an unreadable schema, also counts as no table, and salvageUnsent()
// then tries cached_messages.
bool salvageHasTable(sqlite3* db, const char* name) {
  sqlite3_stmt* statement = nullptr;
  bool found = false;
  if (sqlite().prepareV2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", -1, &statement,
                         nullptr) == SQLITE_OK) {
    sqlite().bindText(statement, 1, name, -1, SQLITE_STATIC);
    found = sqlite().step(statement) == SQLITE_ROW;
  }
  sqlite().finalize(statement);
  return found;
}

// Steps one query over the damaged file and keeps every row it gives before
// the first failure; a row whose key was already kept is skipped.
void readUntilFailure(sqlite3* db, const QString& sql, const std::optional<QString>& argument, SalvagedTable& into,
                      QSet<QString>& keys) {
  sqlite3_stmt* statement = nullptr;
  const QByteArray text = sql.toUtf8();
  // A table that is missing or cannot be read fails here, and `into` stays as it was.
  if (sqlite().prepareV2(db, text.constData(), static_cast<int>(text.size()), &statement, nullptr) != SQLITE_OK) {
    sqlite().finalize(statement);
    return;
  }
  if (argument) {
    const QByteArray value = argument->toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, because `value` is gone before the first step
    // reads it.
    sqlite().bindText64(statement, 1, value.constData(), static_cast<sqlite3_uint64>(value.size()), SQLITE_TRANSIENT,
                        SQLITE_UTF8);
  }
  const int count = sqlite().columnCount(statement);
  // The first query that prepares sets the columns; later queries into the same table must select
  // the same ones in the same order.
  if (into.columns.isEmpty()) {
    for (int c = 0; c < count; ++c) into.columns.append(QString::fromUtf8(sqlite().columnName(statement, c)));
  }
  const auto keyColumn = into.columns.indexOf(kSalvageKey);
  // The end of the rows and a read error both end the loop, and the rows read so far stay.
  while (sqlite().step(statement) == SQLITE_ROW) {
    std::vector<SqlValue> row;
    row.reserve(static_cast<std::size_t>(count));
    for (int c = 0; c < count; ++c) row.push_back(columnValue(statement, c));
    if (keyColumn >= 0 && keyColumn < count) {
      const auto* key = std::get_if<QString>(&row[static_cast<std::size_t>(keyColumn)]);
      if (!key || keys.contains(*key)) continue;
      keys.insert(*key);
    }
    into.rows.push_back(std::move(row));
  }
  sqlite().finalize(statement);
}

}  // namespace

// Counts outbox entries, not their message rows; zero when the file could not be opened or read
// with the key.
int StoreSalvage::keptMessages() const {
  for (const SalvagedTable& table : tables) {
    if (table.table == kSalvagedOutbox) return static_cast<int>(table.rows.size());
  }
  return 0;
}

StoreSalvage salvageUnsent(const QString& path, const QString& key) {
  StoreSalvage salvage;
  sqlite3* db = nullptr;
  const QByteArray file = path.toUtf8();
  // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new empty database. A
  // failed open can still leave a handle that has to be closed.
  if (sqlite().openV2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite().closeV2(db);
    return salvage;
  }
  try {
    sqlite().extendedResultCodes(db, 1);
    silenceSqlCipherLog(db);
    // The key must be set before the first statement that reads the file.
    applyDatabaseKey(db, key);
    // Reads on past a page count that the file no longer has (a cut-off file).
    sqlite().exec(db, "PRAGMA writable_schema = ON;", nullptr, nullptr, nullptr);

    SalvagedTable outbox{kSalvagedOutbox, {}, {}};
    QSet<QString> kept;
    // From both ends: a damaged page in the middle costs only its own rows.
    readUntilFailure(db, QStringLiteral("SELECT * FROM outbox ORDER BY rowid"), std::nullopt, outbox, kept);
    // With rows 1 to 10 and 5 and 6 unreadable, the first pass keeps 1 to 4 and this one 10 down
    // to 7. In an intact file it adds no message again, as `kept` already has the keys.
    readUntilFailure(db, QStringLiteral("SELECT * FROM outbox ORDER BY rowid DESC"), std::nullopt, outbox, kept);

    // An outbox store keeps its messages' rows itself; a cache file of an
    // earlier version has them among its messages.
    const QString rowsQuery =
        salvageHasTable(db, "outbox_rows")
            ? QStringLiteral("SELECT client_id, payload FROM outbox_rows WHERE client_id = ?")
            : QStringLiteral("SELECT client_id, payload FROM cached_messages WHERE client_id = ?");
    SalvagedTable rows{kSalvagedRows, {}, {}};
    QSet<QString> seen;
    // One query per message, so damage met while reading one does not end the reading of the
    // others.
    for (const QString& clientId : std::as_const(kept)) readUntilFailure(db, rowsQuery, clientId, rows, seen);
    // Tables are handed over only after all reads, so an exception before this returns an empty
    // salvage.
    salvage.tables.push_back(std::move(outbox));
    salvage.tables.push_back(std::move(rows));
  } catch (...) {
    // Whatever was not read is lost with the file; the store is rebuilt either way.
  }
  sqlite().closeV2(db);
  return salvage;
}

void restoreSalvage(SqlConnection& connection, const StoreSalvage& salvage) {
  for (const SalvagedTable& table : salvage.tables) {
    if (table.rows.empty()) continue;
    // The names come from the new store's own schema; the damaged file only says which to fill.
    QStringList have;
    // Field 1 of table_info is the column name. A table the new store lacks gives no rows, so no
    // names match and it is skipped.
    for (const SqlRow& row : connection.select(QStringLiteral("PRAGMA table_info(%1)").arg(table.table))) {
      have.append(std::get<QString>(row.values().at(1)));
    }
    QStringList names;
    QList<qsizetype> from;
    for (qsizetype i = 0; i < table.columns.size(); ++i) {
      if (have.contains(table.columns[i])) {
        names.append(table.columns[i]);
        from.append(i);
      }
    }
    if (names.isEmpty()) continue;
    // OR IGNORE leaves a row that the store already holds under the same unique key as it is.
    const QString sql = QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (%3)")
                            .arg(table.table, names.join(QLatin1Char(',')),
                                 QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    for (const auto& row : table.rows) {
      SqlArgs args;
      // `from` maps each placeholder to its old position: if the old columns are client_id, extra
      // and payload and the new table has no extra, it holds 0 and 2.
      for (const qsizetype i : from) args.append(row[static_cast<std::size_t>(i)]);
      try {
        connection.execute(sql, args);
      } catch (const DatabaseException&) {
        // A row the new schema refuses is dropped; the others go in.
      }
    }
  }
}

QString noticeOf(const StoreRepaired& repaired, const AppLocalizations& texts) {
  switch (repaired.damage) {
    case StoreDamage::cache:
      return texts.storeRepairedNotice(repaired.keptMessages, repaired.unsentLost);
    case StoreDamage::outbox:
      return texts.outboxRepairedNotice(repaired.keptMessages, repaired.unsentLost);
    case StoreDamage::outboxLog:
      return texts.outboxLogLostNotice();
  }
  return {};
}

// True only for the first report since the last takeDamage(), so repeated failures over the same
// damage count once.
bool StoreRepair::reportDamage() {
  if (damaged_) return false;
  damaged_ = true;
  return true;
}

// Reads and clears the mark in one go, so one report is acted on once and a later one counts as
// new.
bool StoreRepair::takeDamage() { return std::exchange(damaged_, false); }

void StoreRepair::repaired(StoreRepaired what) {
  QString done;
  switch (what.damage) {
    case StoreDamage::cache:
      done = QStringLiteral("the local store has been rebuilt");
      break;
    case StoreDamage::outbox:
      done = QStringLiteral("the outbox store has been rebuilt");
      break;
    case StoreDamage::outboxLog:
      done = QStringLiteral("the outbox store's log lost its last commits");
      break;
  }
  // For a cache rebuild with 3 messages kept and unsentLost set, this ends in "(3 unsent messages
  // kept, others may be lost)".
  developerLog(kStoreRepairLog, LogLevel::warning,
               done + QStringLiteral(" (%1 unsent messages kept%2)")
                          .arg(what.keptMessages)
                          .arg(what.unsentLost ? QStringLiteral(", others may be lost") : QString()));
  notices_.add(what);
}

const Provider<std::shared_ptr<StoreRepair>> storeRepairProvider{QStringLiteral("storeRepairProvider"),
                                                                 [](Ref&) { return std::make_shared<StoreRepair>(); }};

}  // namespace talvio
