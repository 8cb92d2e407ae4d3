#pragma once

#include "core/db/companion_value.h"
#include "core/db/sql_row.h"
#include "core/db/table_info.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace talvio {

// Table "sync_cursors": its descriptor, row and companion.
const TableInfo& syncCursorsTable();

struct SyncCursorRow {
  QString chatId;
  std::int64_t sinceMs{};
  std::optional<QString> afterId;

  bool operator==(const SyncCursorRow&) const = default;
  QString toString() const;
  // Every column with its value; null columns are left out.
  ColumnValues toColumns() const;
  // Reads a result row; with a prefix, each column as "<prefix>.<column>".
  static SyncCursorRow read(const SqlRow& row, const QString& prefix = {});
};

// The values to insert or update: only present fields are written.
struct SyncCursorsCompanion {
  Value<QString> chatId;
  Value<std::int64_t> sinceMs;
  Value<std::optional<QString>> afterId;
  Value<std::int64_t> rowid;

  // The insert form: every column an insert needs, the rest absent unless
  // given.
  static SyncCursorsCompanion insert(QString chatId, std::int64_t sinceMs, Value<std::optional<QString>> afterId = {},
                                     Value<std::int64_t> rowid = {});

  bool operator==(const SyncCursorsCompanion&) const = default;
  QString toString() const;
  ColumnValues toColumns() const;
};

}  // namespace talvio

template <>
struct std::hash<talvio::SyncCursorRow> {
  std::size_t operator()(const talvio::SyncCursorRow& row) const noexcept;
};
