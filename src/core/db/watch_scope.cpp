/*
 * Turns table names, chat ids and row keys into lists of targets, and merges such lists or reduces
 * them to their table names.
 */
#include "core/db/watch_scope.h"

namespace talvio {

WatchScope WatchScope::table(const QString& table) {
  WatchScope scope;
  scope.targets_.append(Target{table, std::nullopt, std::nullopt});
  return scope;
}

WatchScope WatchScope::tables(const QSet<QString>& tables) {
  WatchScope scope;
  for (const QString& name : tables) scope.targets_.append(Target{name, std::nullopt, std::nullopt});
  return scope;
}

WatchScope WatchScope::chat(const QString& table, const QString& chatId) {
  WatchScope scope;
  scope.targets_.append(Target{table, chatId, std::nullopt});
  return scope;
}

WatchScope WatchScope::row(const QString& table, const QString& key) {
  WatchScope scope;
  scope.targets_.append(Target{table, std::nullopt, key});
  return scope;
}

WatchScope WatchScope::operator|(const WatchScope& other) const {
  WatchScope result = *this;
  for (const Target& target : other.targets_) {
    // Only an identical target is left out. A target for a whole table does not absorb one for a
    // chat or row of it, so both stay in the list.
    if (!result.targets_.contains(target)) result.targets_.append(target);
  }
  return result;
}

QSet<QString> WatchScope::tableNames() const {
  QSet<QString> names;
  for (const Target& target : targets_) names.insert(target.table);
  return names;
}

}  // namespace talvio
