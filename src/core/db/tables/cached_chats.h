#pragma once

#include "core/db/companion_value.h"
#include "core/db/sql_row.h"
#include "core/db/table_info.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace talvio {

// Table "cached_chats": its descriptor, row and companion.
const TableInfo& cachedChatsTable();

struct CachedChatRow {
  QString id;
  bool isPinned{};
  std::int64_t updatedAtMs{};
  QString payload;

  bool operator==(const CachedChatRow&) const = default;
  QString toString() const;
  // Every column with its value; null columns are left out.
  ColumnValues toColumns() const;
  // Reads a result row; with a prefix, each column as "<prefix>.<column>".
  static CachedChatRow read(const SqlRow& row, const QString& prefix = {});
};

// The values to insert or update: only present fields are written.
struct CachedChatsCompanion {
  Value<QString> id;
  Value<bool> isPinned;
  Value<std::int64_t> updatedAtMs;
  Value<QString> payload;
  Value<std::int64_t> rowid;

  // The insert form: every column an insert needs, the rest absent unless
  // given.
  static CachedChatsCompanion insert(QString id, bool isPinned, std::int64_t updatedAtMs, QString payload,
                                     Value<std::int64_t> rowid = {});

  bool operator==(const CachedChatsCompanion&) const = default;
  QString toString() const;
  ColumnValues toColumns() const;
};

}  // namespace talvio

template <>
struct std::hash<talvio::CachedChatRow> {
  std::size_t operator()(const talvio::CachedChatRow& row) const noexcept;
};
