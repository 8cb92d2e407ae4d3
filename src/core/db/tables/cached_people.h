#pragma once

#include "core/db/companion_value.h"
#include "core/db/sql_row.h"
#include "core/db/table_info.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace talvio {

// Table "cached_people": its descriptor, row and companion.
const TableInfo& cachedPeopleTable();

struct CachedPersonRow {
  QString id;
  QString name;
  QString phone;
  QString payload;
  std::int64_t cachedAtMs{};

  bool operator==(const CachedPersonRow&) const = default;
  QString toString() const;
  // Every column with its value; null columns are left out.
  ColumnValues toColumns() const;
  // Reads a result row; with a prefix, each column as "<prefix>.<column>".
  static CachedPersonRow read(const SqlRow& row, const QString& prefix = {});
};

// The values to insert or update: only present fields are written.
struct CachedPeopleCompanion {
  Value<QString> id;
  Value<QString> name;
  Value<QString> phone;
  Value<QString> payload;
  Value<std::int64_t> cachedAtMs;
  Value<std::int64_t> rowid;

  // The insert form: every column an insert needs, the rest absent unless
  // given.
  static CachedPeopleCompanion insert(QString id, QString name, QString phone, QString payload, std::int64_t cachedAtMs,
                                      Value<std::int64_t> rowid = {});

  bool operator==(const CachedPeopleCompanion&) const = default;
  QString toString() const;
  ColumnValues toColumns() const;
};

}  // namespace talvio

template <>
struct std::hash<talvio::CachedPersonRow> {
  std::size_t operator()(const talvio::CachedPersonRow& row) const noexcept;
};
