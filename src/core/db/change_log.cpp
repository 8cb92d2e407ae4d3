/*
 * Gathers what one SQLite connection writes as pending entries, folds them into a ChangeSet at
 * commit and hands that over through take(). SQLite reaches the log through free functions that
 * get it as their context pointer: the update hook brings table names, the generated triggers
 * bring row details. A trigger names its table by position in tracked_, so tracked_ and
 * trackedNames_ grow and shrink together and keep their order. attach() has to run before a table
 * with triggers is written, because the triggers call the function it registers.
 */
#include "core/db/change_log.h"

#include "core/db/database_error.h"
#include "core/db/sqlite_library.h"

#include <cstring>

namespace talvio {

namespace {

constexpr const char* kFunction = "talvio_row_changed";
constexpr std::size_t kRowLimit = 10'000;
enum Operation { insertRow = 0, updateRow = 1, deleteRow = 2 };

// Runs inside the write that caused it, where SQLite forbids changing the connection, so it only
// notes the table name.
void onUpdate(void* context, int, const char*, const char* table, sqlite3_int64) {
  static_cast<ChangeLog*>(context)->recordTable(table);
}

void onRollback(void* context) { static_cast<ChangeLog*>(context)->rollback(); }

QString textArgument(sqlite3_value* value) {
  // SQL NULL becomes a null QString, not merely an empty one; commit() relies on isNull() to spot
  // a row without a key.
  if (sqlite().valueType(value) == SQLITE_NULL) return {};
  // The text is fetched before its length: valueText may convert the value, such as the integer 42
  // to "42", and valueBytes then counts the converted form.
  const auto* text = reinterpret_cast<const char*>(sqlite().valueText(value));
  return QString::fromUtf8(text, sqlite().valueBytes(value));
}

// talvio_row_changed(table, operation, rowid, old key, old chat, new key, new chat)
void onRowChanged(sqlite3_context* context, int, sqlite3_value** args) {
  auto* log = static_cast<ChangeLog*>(sqlite().userData(context));
  // The argument order has to match the SELECT that addTriggers() builds.
  log->recordRow(sqlite().valueInt(args[0]), sqlite().valueInt(args[1]), sqlite().valueInt64(args[2]),
                 textArgument(args[3]), textArgument(args[4]), textArgument(args[5]), textArgument(args[6]));
  sqlite().resultNull(context);
}

// A quote inside the name is doubled, so a"b becomes "a""b" and remains a single SQL identifier.
QString quoted(const QString& name) {
  QString escaped = name;
  escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + escaped + QLatin1Char('"');
}

void run(sqlite3* db, const QString& sql) {
  const QByteArray text = sql.toUtf8();
  char* message = nullptr;
  const int code = sqlite().exec(db, text.constData(), nullptr, nullptr, &message);
  // The message is copied before its buffer is freed. On success it stays null, and freeing null
  // does nothing.
  const QString detail = message ? QString::fromUtf8(message) : QString();
  sqlite().free(message);
  if (code != SQLITE_OK) {
    throw DatabaseException(sqlite().extendedErrcode(db), QStringLiteral("row tracking: %1").arg(detail));
  }
}

// The schema that holds each table: "main" where it has one, else the
// attached store's. A table no schema has is missing.
QHash<QString, QString> schemasOfTables(sqlite3* db) {
  QHash<QString, QString> schemas;
  sqlite3_stmt* statement = nullptr;
  // "main" last, so that its tables win.
  if (sqlite().prepareV2(db,
                         "SELECT name, schema FROM pragma_table_list WHERE type = 'table' AND schema != 'temp' "
                         "ORDER BY schema = 'main'",
                         -1, &statement, nullptr) == SQLITE_OK) {
    while (sqlite().step(statement) == SQLITE_ROW) {
      schemas.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite().columnText(statement, 0))),
                     QString::fromUtf8(reinterpret_cast<const char*>(sqlite().columnText(statement, 1))));
    }
  }
  // After a failed prepare the statement is null, which finalize accepts. The empty hash then
  // makes track() install nothing, and writes to those tables are still reported whole by the
  // update hook.
  sqlite().finalize(statement);
  return schemas;
}

}  // namespace

void ChangeLog::attach(sqlite3* db) {
  // A connection has one update hook and one rollback hook, so these calls replace any set on it
  // before.
  sqlite().updateHook(db, &onUpdate, this);
  sqlite().rollbackHook(db, &onRollback, this);
  // Direct-only: the main schema's own triggers and views cannot call it, only our temporary ones.
  const int code = sqlite().createFunctionV2(db, kFunction, 7, SQLITE_UTF8 | SQLITE_DIRECTONLY, this, &onRowChanged,
                                             nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) throw DatabaseException(code, QStringLiteral("could not register the row tracking function"));
}

void ChangeLog::track(sqlite3* db, const QList<RowTracking>& tables) {
  // A REPLACE then reports the row it deletes, as our triggers need.
  run(db, QStringLiteral("PRAGMA recursive_triggers = ON"));
  const QHash<QString, QString> schemas = schemasOfTables(db);
  // One transaction for all the triggers: each statement on its own would be one.
  run(db, QStringLiteral("SAVEPOINT talvio_track"));
  // Both vectors have this length, as entries are added to them in pairs.
  const auto before = static_cast<std::ptrdiff_t>(tracked_.size());
  try {
    addTriggers(db, tables, schemas);
  } catch (...) {
    // ROLLBACK TO undoes the triggers but leaves the savepoint open, hence the RELEASE. The result
    // is ignored so that the first error is the one rethrown.
    sqlite().exec(db, "ROLLBACK TO talvio_track; RELEASE talvio_track", nullptr, nullptr, nullptr);
    // Entries of this call go with their triggers; otherwise recordTable() would ignore tables
    // that no trigger reports.
    tracked_.erase(tracked_.begin() + before, tracked_.end());
    trackedNames_.erase(trackedNames_.begin() + before, trackedNames_.end());
    throw;
  }
  run(db, QStringLiteral("RELEASE talvio_track"));
}

void ChangeLog::addTriggers(sqlite3* db, const QList<RowTracking>& tables, const QHash<QString, QString>& schemas) {
  for (const RowTracking& tracking : tables) {
    const QByteArray name = tracking.table.toUtf8();
    bool known = false;
    for (const QByteArray& tracked : trackedNames_) known = known || tracked == name;
    // A second entry for a table would give it a second index, while its existing triggers keep
    // sending the first.
    if (known) continue;
    const QString schema = schemas.value(tracking.table);
    if (schema.isEmpty()) continue;

    // The position this table gets when it is appended below. It is written into the trigger text
    // as a number, so entries must not be reordered later.
    const int index = static_cast<int>(tracked_.size());
    const QString key = quoted(tracking.keyColumn);
    const QString chat = tracking.chatColumn.isEmpty() ? QString() : quoted(tracking.chatColumn);
    // Builds the key and chat arguments for one side of the change. An empty row name means that
    // side does not exist, as with the old row of an INSERT, and gives two NULLs.
    auto values = [&](const QString& row) {
      return row.isEmpty()
                 ? QStringLiteral("NULL, NULL")
                 : QStringLiteral("%1.%2, %3")
                       .arg(row, key, chat.isEmpty() ? QStringLiteral("NULL") : row + QLatin1Char('.') + chat);
    };
    const QString table = quoted(tracking.table);
    struct Event {
      QString name;
      int operation;
      QString rowOf;
      QString oldRow;
      QString newRow;
    };
    const QString oldRow = QStringLiteral("old");
    const QString newRow = QStringLiteral("new");
    const Event events[] = {
        {QStringLiteral("INSERT"), insertRow, newRow, QString(), newRow},
        {QStringLiteral("UPDATE"), updateRow, newRow, oldRow, newRow},
        {QStringLiteral("DELETE"), deleteRow, oldRow, oldRow, QString()},
    };
    for (const Event& event : events) {
      const QString trigger = quoted(QStringLiteral("talvio_rows_%1_%2").arg(tracking.table, event.name.toLower()));
      // For table cached_chats in main with key column id, no chat column and index 0, the update
      // trigger runs SELECT talvio_row_changed(0, 1, new.rowid, old."id", NULL, new."id", NULL).
      run(db, QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER %2 ON %3.%4 BEGIN "
                             "SELECT %5(%6, %7, %8.rowid, %9, %10); END")
                  .arg(trigger, event.name, quoted(schema), table, QLatin1String(kFunction))
                  .arg(index)
                  .arg(event.operation)
                  .arg(event.rowOf, values(event.oldRow), values(event.newRow)));
    }
    // Appended only once all three triggers exist, so a table counts as tracked only when each
    // kind of write to it is reported.
    tracked_.push_back(tracking);
    trackedNames_.push_back(name);
  }
}

void ChangeLog::recordTable(const char* table) {
  for (const QByteArray& name : trackedNames_) {
    if (name == table) return;  // its rows are recorded by the triggers
  }
  // The hook fires for each row written, so a table already pending is not added again.
  for (const QByteArray& name : pendingTables_) {
    if (name == table) return;
  }
  pendingTables_.emplace_back(table);
}

void ChangeLog::recordRow(int table, int operation, std::int64_t rowid, const QString& oldKey, const QString& oldChat,
                          const QString& newKey, const QString& newChat) {
  // Starting from an empty log, a transaction of 12,000 rows keeps the first 10,000 here; the
  // other 2,000 only add their table's name, which marks the whole table as changed.
  if (collapsed_ || pendingRows_.size() >= kRowLimit) {
    // The index arrives as a plain SQL argument, so it is checked before it is used to read the
    // vector.
    if (table < 0 || static_cast<std::size_t>(table) >= trackedNames_.size()) return;
    const QByteArray& name = trackedNames_[static_cast<std::size_t>(table)];
    for (const QByteArray& pending : pendingTables_) {
      if (pending == name) return;
    }
    pendingTables_.push_back(name);
    return;
  }
  pendingRows_.push_back(PendingRow{table, operation, rowid, oldKey, oldChat, newKey, newChat});
}

void ChangeLog::collapseIfLarge() {
  // Counts distinct rows across all commits since the last take(), so many small transactions can
  // pass the limit as well as one large one.
  if (committed_.rows().size() <= kRowLimit) return;
  ChangeSet tablesOnly;
  // addTable() marks each table as changed in unknown rows, which keeps watchers of single rows or
  // chats informed after the rows are gone.
  for (const QString& table : committed_.tables()) tablesOnly.addTable(table);
  committed_ = std::move(tablesOnly);
  collapsed_ = true;
}

void ChangeLog::dropSince(Mark mark) {
  // The comparison keeps resize() from growing a list that a rollback has already emptied. A table
  // name recorded before the mark lies below it and stays, because that earlier write still
  // stands.
  if (mark.rows < pendingRows_.size()) pendingRows_.resize(mark.rows);
  if (mark.tables < pendingTables_.size()) pendingTables_.resize(mark.tables);
}

void ChangeLog::rollback() {
  pendingRows_.clear();
  pendingTables_.clear();
}

void ChangeLog::commit() {
  for (const QByteArray& table : pendingTables_) committed_.addTable(QString::fromUtf8(table));
  for (PendingRow& row : pendingRows_) {
    if (row.table < 0 || static_cast<std::size_t>(row.table) >= tracked_.size()) continue;
    const QString& table = tracked_[static_cast<std::size_t>(row.table)].table;
    // Rows whose key is NULL are named by their rowid, so rowid 17 gets the key "17".
    const QString fallbackKey = QString::number(row.rowid);
    auto change = [&](RowChangeKind kind, QString key, QString chat, QString previousChat = {}) {
      committed_.add(RowChange{table, key.isNull() ? fallbackKey : std::move(key), row.rowid, kind, std::move(chat),
                               std::move(previousChat)});
    };
    // The triggers that track() makes pass only these three.
    switch (static_cast<Operation>(row.operation)) {
      case insertRow:
        change(RowChangeKind::inserted, std::move(row.newKey), std::move(row.newChat));
        break;
      case deleteRow:
        change(RowChangeKind::removed, std::move(row.oldKey), std::move(row.oldChat));
        break;
      case updateRow:
        // Changing a key from a to b is reported as a removed and b inserted, each with the chat
        // of its own side.
        if (row.oldKey != row.newKey) {
          // A new key is a different row to whoever keys by it.
          change(RowChangeKind::removed, std::move(row.oldKey), std::move(row.oldChat));
          change(RowChangeKind::inserted, std::move(row.newKey), std::move(row.newChat));
        } else {
          // Set only when the chat differs, and worked out before the next line moves newChat
          // away.
          const QString previous = row.oldChat != row.newChat ? row.oldChat : QString();
          change(RowChangeKind::updated, std::move(row.newKey), std::move(row.newChat), previous);
        }
        break;
    }
  }
  // Here this only empties the pending lists, whose content is now in committed_.
  rollback();
  collapseIfLarge();
}

ChangeSet ChangeLog::take() {
  ChangeSet result;
  // The swap leaves an empty set behind, and clearing collapsed_ lets later rows be named again.
  // Changes still pending are not part of the result.
  std::swap(result, committed_);
  collapsed_ = false;
  return result;
}

}  // namespace talvio
