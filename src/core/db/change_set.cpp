/*
 * Keeps the net effect of row changes and answers which of them a watch scope can see. add() folds
 * each change into the earlier one for the same table and key, found through index_, which maps
 * that pair to a position in rows_. Changes therefore have to arrive in the order they happened.
 * Tables in untracked_ have changes without row details, so a scope that names such a table is
 * always treated as touched.
 */
#include "core/db/change_set.h"

#include <optional>

namespace talvio {

namespace {

// The row's chat before and after a change; nullopt where the row did not exist.
std::optional<QString> chatBefore(const RowChange& change) {
  if (change.kind == RowChangeKind::inserted) return std::nullopt;
  // An empty previousChatId means the row did not move, so its chat before the change is chatId.
  return change.previousChatId.isEmpty() ? change.chatId : change.previousChatId;
}

std::optional<QString> chatAfter(const RowChange& change) {
  if (change.kind == RowChangeKind::removed) return std::nullopt;
  return change.chatId;
}

}  // namespace

// A target without a chat or key puts no limit on that part. A moved row matches both its old and
// its new chat.
bool ChangeSet::matches(const WatchScope::Target& target, const RowChange& row) const {
  if (row.table != target.table) return false;
  if (target.chatId && !row.belongsTo(*target.chatId)) return false;
  if (target.key && row.key != *target.key) return false;
  return true;
}

bool ChangeSet::touches(const WatchScope& scope) const {
  for (const WatchScope::Target& target : scope.targets()) {
    if (!tables_.contains(target.table)) continue;
    // No row needs checking when the target covers the whole table or the changed rows are
    // unknown.
    if ((!target.chatId && !target.key) || untracked_.contains(target.table)) return true;
    for (const RowChange& row : rows_) {
      if (matches(target, row)) return true;
    }
  }
  return false;
}

ChangeSet ChangeSet::within(const WatchScope& scope) const {
  ChangeSet result;
  for (const WatchScope::Target& target : scope.targets()) {
    if (!tables_.contains(target.table)) continue;
    if (untracked_.contains(target.table)) result.addTable(target.table);
    bool any = false;
    for (const RowChange& row : rows_) {
      if (!matches(target, row)) continue;
      any = true;
      // The first target that matches a row decides how it is seen. Adding it again would make
      // add() fold the row with itself as if it had changed twice.
      if (result.index_.contains({row.table, row.key})) continue;
      RowChange seen = row;
      if (target.chatId && !row.previousChatId.isEmpty()) {
        // Seen from one chat, a row that moved chats arrived or left.
        seen.kind = row.chatId == *target.chatId ? RowChangeKind::inserted : RowChangeKind::removed;
        seen.chatId = *target.chatId;
        seen.previousChatId.clear();
      }
      result.add(std::move(seen));
    }
    // A whole-table target keeps the table even when its rows cancelled out.
    if (!any && !target.chatId && !target.key) result.tables_.insert(target.table);
  }
  return result;
}

QSet<QString> ChangeSet::keys(const QString& table, RowChangeKind kind) const {
  QSet<QString> result;
  for (const RowChange& row : rows_) {
    if (row.kind == kind && row.table == table) result.insert(row.key);
  }
  return result;
}

void ChangeSet::addTable(const QString& table) {
  tables_.insert(table);
  untracked_.insert(table);
}

void ChangeSet::add(RowChange change) {
  tables_.insert(change.table);
  const std::pair<QString, QString> id{change.table, change.key};
  const auto found = index_.constFind(id);
  if (found == index_.constEnd()) {
    index_.insert(id, rows_.size());
    rows_.push_back(std::move(change));
    return;
  }
  // The position is copied out because removing the id below invalidates the iterator.
  const std::size_t at = *found;
  RowChange& earlier = rows_[at];
  const std::optional<QString> before = chatBefore(earlier);
  const std::optional<QString> after = chatAfter(change);
  if (!before && !after) {
    // Inserted and removed again: nothing for anyone to see.
    index_.remove(id);
    // Fills the gap with the last row instead of shifting the rest: removing A from A, B, C leaves
    // C, B, and C's index entry must follow it to position 0. The order of rows_ is therefore not
    // the order of changes.
    if (at + 1 != rows_.size()) {
      rows_[at] = std::move(rows_.back());
      index_.insert({rows_[at].table, rows_[at].key}, at);
    }
    rows_.pop_back();
    return;
  }
  // Starts from the later change, so the newest rowid and chat are kept, then corrects the kind
  // and previous chat.
  RowChange merged = std::move(change);
  if (!before) {
    merged.kind = RowChangeKind::inserted;
    merged.previousChatId.clear();
  } else if (!after) {
    merged.kind = RowChangeKind::removed;
    merged.chatId = *before;
    merged.previousChatId.clear();
  } else {
    merged.kind = RowChangeKind::updated;
    // Moves from chat 1 to 2 and then from 2 to 3 become one move from 1 to 3; going back to chat
    // 1 leaves no previous chat.
    merged.previousChatId = *before == *after ? QString() : *before;
  }
  earlier = std::move(merged);
}

void ChangeSet::merge(const ChangeSet& later) {
  tables_.unite(later.tables_);
  untracked_.unite(later.untracked_);
  // Order matters here: the rows of the later set must be applied on top of these.
  for (const RowChange& row : later.rows_) add(row);
}

}  // namespace talvio
