#pragma once

#include "core/db/change_set.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

struct sqlite3;

namespace talvio {

// How the rows of a table are named in change sets: by the text of
// `keyColumn`, and the chat in `chatColumn` (empty for rows of no chat).
struct RowTracking {
  QString table;
  QString keyColumn;
  QString chatColumn;
};

// The changes one connection makes, as SQLite reports them: rows of tracked
// tables through temporary triggers calling back into it, writes to any other
// table through the update hook. Changes stay pending until their transaction
// commits; a rolled-back transaction or a failed statement drops its own.
// Past 10,000 rows between two take() calls (a bulk import), rows are no
// longer named: their tables are reported whole, which wakes every watch of them.
// Lives on the connection's thread.
class ChangeLog {
 public:
  ChangeLog() = default;
  ChangeLog(const ChangeLog&) = delete;
  ChangeLog& operator=(const ChangeLog&) = delete;

  // Registers the hooks on `db`; the log must outlive the connection's use of them.
  void attach(sqlite3* db);
  // Installs the triggers of every table of `tables` that exists in `db` and
  // is not tracked yet. The SQL names only our own table and column names.
  void track(sqlite3* db, const QList<RowTracking>& tables);

  struct Mark {
    std::size_t rows = 0;
    std::size_t tables = 0;
  };
  Mark mark() const noexcept { return {pendingRows_.size(), pendingTables_.size()}; }
  // A statement failed: what it recorded since `mark` was undone.
  void dropSince(Mark mark);
  // The transaction ended: its changes are kept or dropped.
  void commit();
  void rollback();

  // The committed changes since the last call.
  ChangeSet take();

  // Called by the hooks.
  void recordTable(const char* table);
  void recordRow(int table, int operation, std::int64_t rowid, const QString& oldKey, const QString& oldChat,
                 const QString& newKey, const QString& newChat);

 private:
  struct PendingRow {
    int table;
    int operation;
    std::int64_t rowid;
    QString oldKey;
    QString oldChat;
    QString newKey;
    QString newChat;
  };

  void collapseIfLarge();
  void addTriggers(sqlite3* db, const QList<RowTracking>& tables, const QHash<QString, QString>& schemas);

  std::vector<RowTracking> tracked_;
  std::vector<QByteArray> trackedNames_;
  std::vector<PendingRow> pendingRows_;
  std::vector<QByteArray> pendingTables_;
  ChangeSet committed_;
  // A bulk write past the row limit is reported by table only, until the next take().
  bool collapsed_ = false;
};

}  // namespace talvio
