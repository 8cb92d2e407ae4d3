#pragma once

#include "core/db/watch_scope.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace talvio {

enum class RowChangeKind { inserted, updated, removed };

// One row of a tracked table that committed transactions changed, named by
// its key (the table's key column, e.g. a message's client id).
struct RowChange {
  QString table;
  QString key;
  std::int64_t rowid = 0;
  RowChangeKind kind = RowChangeKind::updated;
  // The chat the row belongs to: after the change, or before it for a removal.
  // Empty for tables whose rows belong to no chat.
  QString chatId;
  // The chat before an update that moved the row to another chat.
  QString previousChatId;

  bool belongsTo(const QString& chat) const {
    return chatId == chat || (!previousChatId.isEmpty() && previousChatId == chat);
  }
  bool operator==(const RowChange&) const = default;
};

// What committed transactions changed: every table written, and the rows of
// tracked tables, at most one entry per (table, key) with the net effect
// (inserted then updated is inserted, removed then inserted is updated, and
// inserted then removed is no entry at all).
class ChangeSet {
 public:
  bool isEmpty() const noexcept { return tables_.isEmpty(); }
  // Every table with a committed write, rows tracked or not.
  const QSet<QString>& tables() const noexcept { return tables_; }
  const std::vector<RowChange>& rows() const noexcept { return rows_; }

  // Keys of `table`'s rows by what happened to them.
  QSet<QString> inserted(const QString& table) const { return keys(table, RowChangeKind::inserted); }
  QSet<QString> updated(const QString& table) const { return keys(table, RowChangeKind::updated); }
  QSet<QString> removed(const QString& table) const { return keys(table, RowChangeKind::removed); }

  // Whether a query reading `scope` could see a different result.
  bool touches(const WatchScope& scope) const;
  // Only what falls inside `scope`. Seen from a chat, a row that moved into it
  // was inserted and one that moved out was removed.
  ChangeSet within(const WatchScope& scope) const;

  // A write to `table` whose rows are not tracked.
  void addTable(const QString& table);
  // A row change, folded into an earlier change of the same row.
  void add(RowChange change);
  // The changes of `later`, folded into these.
  void merge(const ChangeSet& later);

 private:
  QSet<QString> keys(const QString& table, RowChangeKind kind) const;
  bool matches(const WatchScope::Target& target, const RowChange& row) const;

  QSet<QString> tables_;
  QSet<QString> untracked_;
  std::vector<RowChange> rows_;
  QHash<std::pair<QString, QString>, std::size_t> index_;
};

}  // namespace talvio
