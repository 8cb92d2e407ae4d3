#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace talvio {

// What a watched query reads: whole tables, or only the rows of one chat or
// one row key of a table. A committed change outside the scope does not re-run
// the query. A scope on a table whose rows are not tracked falls back to the
// whole table.
class WatchScope {
 public:
  struct Target {
    QString table;
    std::optional<QString> chatId;
    std::optional<QString> key;
    bool operator==(const Target&) const = default;
  };

  static WatchScope table(const QString& table);
  static WatchScope tables(const QSet<QString>& tables);
  // The rows of `table` that belong to `chatId`.
  static WatchScope chat(const QString& table, const QString& chatId);
  // The row of `table` with the key `key`.
  static WatchScope row(const QString& table, const QString& key);

  // This scope and `other` together.
  WatchScope operator|(const WatchScope& other) const;

  const QList<Target>& targets() const noexcept { return targets_; }
  QSet<QString> tableNames() const;
  bool operator==(const WatchScope&) const = default;

 private:
  QList<Target> targets_;
};

}  // namespace talvio
