/*
 * Runs SQL on one SQLite handle and turns failures into DatabaseException. execute(), exec() and
 * scalar() all go through select(), which takes a prepared statement from the cache, binds the
 * arguments, steps through the rows and resets the statement. select() also keeps the change log
 * in line with the database: the log commits once SQLite is outside a transaction and drops the
 * entries of a failed statement. The log and the cache both work on db_, so the constructor opens
 * it before either, and the destructor empties the cache before closing it.
 */
#include "core/db/sql_connection.h"

#include "core/db/database_error.h"
#include "core/db/sqlite_library.h"

#include <memory>

namespace talvio {

SqlValue columnValue(sqlite3_stmt* statement, int index) {
  switch (sqlite().columnType(statement, index)) {
    case SQLITE_INTEGER:
      return std::int64_t{sqlite().columnInt64(statement, index)};
    case SQLITE_FLOAT:
      return sqlite().columnDouble(statement, index);
    case SQLITE_TEXT: {
      // columnText() runs before columnBytes(), which then gives the length of that same UTF-8
      // form. The pointer belongs to SQLite and may die at the next step or reset, so the bytes
      // are copied into a QString.
      const auto* text = reinterpret_cast<const char*>(sqlite().columnText(statement, index));
      return QString::fromUtf8(text, sqlite().columnBytes(statement, index));
    }
    case SQLITE_BLOB: {
      const auto* data = static_cast<const char*>(sqlite().columnBlob(statement, index));
      return QByteArray(data, sqlite().columnBytes(statement, index));
    }
    default:
      return SqlValue{};
  }
}

SqlConnection::SqlConnection(const QString& path) {
  const QByteArray file = path.toUtf8();
  const int code = sqlite().openV2(file.constData(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (code != SQLITE_OK) {
    // A failed open can still leave a handle, which carries the more exact code and has to be
    // closed. The code is read first because the close ends the handle's life.
    const int extended = db_ ? sqlite().extendedErrcode(db_) : code;
    sqlite().closeV2(db_);
    db_ = nullptr;
    throw DatabaseException(extended, QStringLiteral("could not open the database file"));
  }
  sqlite().extendedResultCodes(db_, 1);
  try {
    changes_->attach(db_);
  } catch (...) {
    // A constructor that throws gets no destructor call, so the handle is closed here.
    sqlite().closeV2(db_);
    db_ = nullptr;
    throw;
  }
  statements_ = std::make_unique<StatementCache>(db_);
}

SqlConnection::~SqlConnection() {
  // Unfinalised statements would keep the file open past the close.
  statements_.reset();
  if (db_) sqlite().closeV2(db_);
}

void SqlConnection::fail(int code, const QString& step) const {
  const int extended = db_ ? sqlite().extendedErrcode(db_) : code;
  const QString detail = db_ ? QString::fromUtf8(sqlite().errmsg(db_)) : QString();
  throw DatabaseException(extended, QStringLiteral("%1: %2").arg(step, detail));
}

namespace {

// Leaves a cached statement ready for its next use, however the run ends.
struct ResetOnExit {
  sqlite3_stmt* statement;
  ~ResetOnExit() {
    sqlite().reset(statement);
    sqlite().clearBindings(statement);
  }
};

}  // namespace

SqlRows SqlConnection::select(const QString& sql, const SqlArgs& args) {
  int code = SQLITE_OK;
  StatementCache::Entry* entry = statements_->acquire(sql, code);
  if (code != SQLITE_OK) fail(code, QStringLiteral("prepare"));
  if (!entry) return {};  // only white space or a comment
  sqlite3_stmt* raw = entry->statement;
  const ChangeLog::Mark mark = changes_->mark();
  SqlRows rows;
  {
    ResetOnExit reset{raw};
    for (int i = 0; i < args.size(); ++i) {
      const SqlValue& value = args[i];
      // SQLite numbers parameters from 1, so args[0] goes to the first "?". An argument beyond the
      // last placeholder fails with SQLITE_RANGE.
      const int index = i + 1;
      if (const auto* number = std::get_if<std::int64_t>(&value)) {
        code = sqlite().bindInt64(raw, index, *number);
      } else if (const auto* real = std::get_if<double>(&value)) {
        code = sqlite().bindDouble(raw, index, *real);
      } else if (const auto* string = std::get_if<QString>(&value)) {
        const QByteArray utf8 = string->toUtf8();
        code = sqlite().bindText64(raw, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
      } else if (const auto* blob = std::get_if<QByteArray>(&value)) {
        code = sqlite().bindBlob64(raw, index, blob->constData(), static_cast<sqlite3_uint64>(blob->size()),
                                   SQLITE_TRANSIENT);
      } else {
        code = sqlite().bindNull(raw, index);
      }
      if (code != SQLITE_OK) fail(code, QStringLiteral("bind"));
    }

    while ((code = sqlite().step(raw)) == SQLITE_ROW) {
      // Read after the first step: a schema change makes SQLite prepare the statement again there.
      const int prepares = sqlite().stmtStatus(raw, SQLITE_STMTSTATUS_REPREPARE, 0);
      // A new entry has no columns and prepares at -1, so its first row reads the names and stores
      // the counter, say 0. Later rows and runs share that list until a schema change raises the
      // counter to 1. A fresh list is then made, as rows returned earlier still hold the old one.
      if (!entry->columns || entry->prepares != prepares) {
        auto columns = std::make_shared<QStringList>();
        for (int c = 0; c < sqlite().columnCount(raw); ++c)
          columns->append(QString::fromUtf8(sqlite().columnName(raw, c)));
        entry->columns = std::move(columns);
        entry->prepares = prepares;
      }
      const auto columnCount = static_cast<std::size_t>(entry->columns->size());
      std::vector<SqlValue> values;
      values.reserve(columnCount);
      for (std::size_t c = 0; c < columnCount; ++c) values.push_back(columnValue(raw, static_cast<int>(c)));
      rows.emplace_back(entry->columns, std::move(values));
    }
    if (code != SQLITE_DONE) {
      // The statement's own changes were undone; without a transaction, everything pending was.
      changes_->dropSince(mark);
      if (!inTransaction()) changes_->rollback();
      fail(code, QStringLiteral("step"));
    }
  }
  // Inside BEGIN ... COMMIT the changes stay pending in the log, because autocommit is off after
  // each statement. The COMMIT itself also comes through here, finds autocommit on again and
  // commits them all; a lone statement does so at once.
  if (!inTransaction()) changes_->commit();
  return rows;
}

int SqlConnection::execute(const QString& sql, const SqlArgs& args) {
  select(sql, args);
  return sqlite().changes(db_);
}

void SqlConnection::exec(const QString& sql) { select(sql); }

SqlValue SqlConnection::scalar(const QString& sql, const SqlArgs& args) {
  const SqlRows rows = select(sql, args);
  if (rows.empty() || rows.front().values().empty()) return SqlValue{};
  return rows.front().values().front();
}

std::int64_t SqlConnection::lastInsertRowid() const { return sqlite().lastInsertRowid(db_); }

std::int64_t SqlConnection::totalChanges() const { return sqlite().totalChanges64(db_); }

bool SqlConnection::inTransaction() const { return sqlite().getAutocommit(db_) == 0; }

int SqlConnection::userVersion() {
  const SqlValue value = scalar(QStringLiteral("PRAGMA user_version;"));
  const auto* number = std::get_if<std::int64_t>(&value);
  return number ? static_cast<int>(*number) : 0;
}

void SqlConnection::setUserVersion(int version) {
  // A pragma takes no bound value; the number is ours, not outside input.
  exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

void SqlConnection::trackRows(const QList<RowTracking>& tables) { changes_->track(db_, tables); }

ChangeSet SqlConnection::takeChanges() { return changes_->take(); }

void SqlConnection::rollbackQuietly() {
  // SQLite may already have rolled back by itself after a serious error, and a second ROLLBACK
  // would fail. Calling SQLite directly and ignoring the result keeps the exception that
  // transaction() is about to rethrow from being replaced.
  if (inTransaction()) sqlite().exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace talvio
