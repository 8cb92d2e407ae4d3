#pragma once

#include "core/db/companion_value.h"
#include "core/db/sql_row.h"
#include "core/db/table_info.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace talvio {

// Table "outbox": its descriptor, row and companion.
const TableInfo& outboxTable();

struct OutboxEntry {
  QString clientId;
  QString chatId;
  QString payload;
  std::int64_t attempts{};
  std::optional<QString> lastError;
  std::int64_t createdAtMs{};

  bool operator==(const OutboxEntry&) const = default;
  QString toString() const;
  // Every column with its value; null columns are left out.
  ColumnValues toColumns() const;
  // Reads a result row; with a prefix, each column as "<prefix>.<column>".
  static OutboxEntry read(const SqlRow& row, const QString& prefix = {});
};

// The values to insert or update: only present fields are written.
struct OutboxCompanion {
  Value<QString> clientId;
  Value<QString> chatId;
  Value<QString> payload;
  Value<std::int64_t> attempts;
  Value<std::optional<QString>> lastError;
  Value<std::int64_t> createdAtMs;
  Value<std::int64_t> rowid;

  // The insert form: every column an insert needs, the rest absent unless
  // given.
  static OutboxCompanion insert(QString clientId, QString chatId, QString payload, std::int64_t createdAtMs,
                                Value<std::int64_t> attempts = {}, Value<std::optional<QString>> lastError = {},
                                Value<std::int64_t> rowid = {});

  bool operator==(const OutboxCompanion&) const = default;
  QString toString() const;
  ColumnValues toColumns() const;
};

}  // namespace talvio

template <>
struct std::hash<talvio::OutboxEntry> {
  std::size_t operator()(const talvio::OutboxEntry& row) const noexcept;
};
