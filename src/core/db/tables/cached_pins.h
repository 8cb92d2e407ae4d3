#pragma once

#include "core/db/companion_value.h"
#include "core/db/sql_row.h"
#include "core/db/table_info.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace talvio {

// Table "cached_pins": its descriptor, row and companion.
const TableInfo& cachedPinsTable();

struct CachedPinsRow {
  QString chatId;
  QString payload;
  std::int64_t cachedAtMs{};

  bool operator==(const CachedPinsRow&) const = default;
  QString toString() const;
  // Every column with its value; null columns are left out.
  ColumnValues toColumns() const;
  // Reads a result row; with a prefix, each column as "<prefix>.<column>".
  static CachedPinsRow read(const SqlRow& row, const QString& prefix = {});
};

// The values to insert or update: only present fields are written.
struct CachedPinsCompanion {
  Value<QString> chatId;
  Value<QString> payload;
  Value<std::int64_t> cachedAtMs;
  Value<std::int64_t> rowid;

  // The insert form: every column an insert needs, the rest absent unless
  // given.
  static CachedPinsCompanion insert(QString chatId, QString payload, std::int64_t cachedAtMs,
                                    Value<std::int64_t> rowid = {});

  bool operator==(const CachedPinsCompanion&) const = default;
  QString toString() const;
  ColumnValues toColumns() const;
};

}  // namespace talvio

template <>
struct std::hash<talvio::CachedPinsRow> {
  std::size_t operator()(const talvio::CachedPinsRow& row) const noexcept;
};
