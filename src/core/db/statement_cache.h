#pragma once

#include <QCache>
#include <QString>
#include <QStringList>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace talvio {

// The prepared statements of one connection, by SQL text; the least recently
// used go first when more than `capacity` are held. A statement prepared before
// a schema change is prepared again by SQLite at its next step. Everything is
// finalised before the connection closes. Lives on the connection's thread.
class StatementCache {
 public:
  struct Entry {
    sqlite3_stmt* statement = nullptr;
    // Result column names, read again whenever SQLite re-prepared the statement.
    std::shared_ptr<const QStringList> columns;
    int prepares = -1;
    ~Entry();
  };

  explicit StatementCache(sqlite3* db, int capacity = 128);
  ~StatementCache() { clear(); }
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  // The statement of `sql`, prepared when not held. Returns the SQLite code of
  // a failed preparation through `code`, and nullptr for text with no statement.
  Entry* acquire(const QString& sql, int& code);
  void clear() { cache_.clear(); }
  qsizetype size() const { return cache_.size(); }

 private:
  sqlite3* db_;
  QCache<QString, Entry> cache_;
};

}  // namespace talvio
