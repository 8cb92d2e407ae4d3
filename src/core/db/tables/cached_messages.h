#pragma once

#include "core/db/companion_value.h"
#include "core/db/sql_row.h"
#include "core/db/table_info.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace talvio {

// Table "cached_messages": its descriptor, row and companion.
const TableInfo& cachedMessagesTable();

struct CachedMessageRow {
  std::int64_t localId{};
  QString clientId;
  std::optional<QString> serverId;
  QString chatId;
  std::optional<std::int64_t> seq;
  std::int64_t sentAtMs{};
  QString status;
  std::optional<QString> body;
  QString payload;
  // The server's time of the message's latest change, when known.
  std::optional<std::int64_t> updatedAtMs;

  bool operator==(const CachedMessageRow&) const = default;
  QString toString() const;
  // Every column with its value; null columns are left out.
  ColumnValues toColumns() const;
  // Reads a result row; with a prefix, each column as "<prefix>.<column>".
  static CachedMessageRow read(const SqlRow& row, const QString& prefix = {});
};

// The values to insert or update: only present fields are written.
struct CachedMessagesCompanion {
  Value<std::int64_t> localId;
  Value<QString> clientId;
  Value<std::optional<QString>> serverId;
  Value<QString> chatId;
  Value<std::optional<std::int64_t>> seq;
  Value<std::int64_t> sentAtMs;
  Value<QString> status;
  Value<std::optional<QString>> body;
  Value<QString> payload;
  Value<std::optional<std::int64_t>> updatedAtMs;

  // The insert form: every column an insert needs, the rest absent unless
  // given.
  static CachedMessagesCompanion insert(QString clientId, QString chatId, std::int64_t sentAtMs, QString status,
                                        QString payload, Value<std::optional<QString>> serverId = {},
                                        Value<std::optional<std::int64_t>> seq = {},
                                        Value<std::optional<QString>> body = {},
                                        Value<std::optional<std::int64_t>> updatedAtMs = {});

  bool operator==(const CachedMessagesCompanion&) const = default;
  QString toString() const;
  ColumnValues toColumns() const;
};

}  // namespace talvio

template <>
struct std::hash<talvio::CachedMessageRow> {
  std::size_t operator()(const talvio::CachedMessageRow& row) const noexcept;
};
