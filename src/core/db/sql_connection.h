#pragma once

#include "core/db/change_log.h"
#include "core/db/sql_row.h"
#include "core/db/sql_value.h"
#include "core/db/statement_cache.h"

#include <QString>

#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace talvio {

// One open SQLite connection. It belongs to the thread that runs the query
// layer's jobs and is never touched from anywhere else. Every statement is
// prepared and its values bound; no SQL text is ever built from values.
// Prepared statements are kept per SQL text for the connection's lifetime.
// One column of the current row of a stepped statement.
SqlValue columnValue(sqlite3_stmt* statement, int index);

class SqlConnection {
 public:
  // Opens (creating when absent) the file at `path`. Throws DatabaseException.
  explicit SqlConnection(const QString& path);
  ~SqlConnection();
  SqlConnection(const SqlConnection&) = delete;
  SqlConnection& operator=(const SqlConnection&) = delete;

  // Runs one statement and returns its rows.
  SqlRows select(const QString& sql, const SqlArgs& args = {});
  // Runs one statement and returns the number of rows it changed.
  int execute(const QString& sql, const SqlArgs& args = {});
  // Runs one statement that takes no values, ignoring any rows (pragmas, DDL).
  void exec(const QString& sql);
  // The first column of the first row, or NULL without a row.
  SqlValue scalar(const QString& sql, const SqlArgs& args = {});

  std::int64_t lastInsertRowid() const;
  // Rows changed by every statement since the connection opened.
  std::int64_t totalChanges() const;
  bool inTransaction() const;

  // Runs `work` inside BEGIN IMMEDIATE ... COMMIT, rolled back when it throws.
  // Nested calls join the outer transaction.
  template <typename F>
  auto transaction(F&& work) -> decltype(work()) {
    if (inTransaction()) return work();
    exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
      if constexpr (std::is_void_v<decltype(work())>) {
        work();
        exec(QStringLiteral("COMMIT"));
      } else {
        auto result = work();
        exec(QStringLiteral("COMMIT"));
        return result;
      }
    } catch (...) {
      rollbackQuietly();
      throw;
    }
  }

  int userVersion();
  void setUserVersion(int version);

  // From now on, changes to the rows of these tables (those that exist) are
  // named by key and chat in the change sets.
  void trackRows(const QList<RowTracking>& tables);
  // What committed transactions changed since the last call; a rolled-back
  // transaction leaves nothing here.
  ChangeSet takeChanges();

  // The number of prepared statements held.
  qsizetype cachedStatements() const { return statements_->size(); }

  sqlite3* handle() const noexcept { return db_; }

 private:
  void rollbackQuietly();
  [[noreturn]] void fail(int code, const QString& step) const;

  sqlite3* db_ = nullptr;
  // Boxed: the hooks keep its address.
  std::unique_ptr<ChangeLog> changes_ = std::make_unique<ChangeLog>();
  std::unique_ptr<StatementCache> statements_;
};

}  // namespace talvio
