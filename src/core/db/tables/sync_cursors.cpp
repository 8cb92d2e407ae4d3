/*
 * Translates sync_cursors rows, one per chat because chat_id is the primary key, between SQL
 * results, C++ values and write columns. Reading goes through SyncCursorRow::read; writing goes
 * through toColumns of a row or of a companion, which can also leave fields out or name a rowid.
 */
#include "core/db/tables/sync_cursors.h"

#include "core/utils/hash_combine.h"

#include <utility>

namespace talvio {

const TableInfo& syncCursorsTable() {
  // Built once, on the first call, and shared by reference afterwards. after_id has both flags
  // false: it may be null, and insert does not demand it.
  static const TableInfo table{QStringLiteral("sync_cursors"),
                               {{QStringLiteral("chat_id"), QStringLiteral("chatId"), true, true},
                                {QStringLiteral("since_ms"), QStringLiteral("sinceMs"), true, true},
                                {QStringLiteral("after_id"), QStringLiteral("afterId"), false, false}},
                               QStringLiteral("chat_id")};
  return table;
}

QString SyncCursorRow::toString() const {
  return classText(QStringLiteral("SyncCursorRow"), {{QStringLiteral("chatId"), fieldText(chatId)},
                                                     {QStringLiteral("sinceMs"), fieldText(sinceMs)},
                                                     {QStringLiteral("afterId"), fieldText(afterId)}});
}

ColumnValues SyncCursorRow::toColumns() const {
  ColumnValues out;
  appendNonNull(out, QStringLiteral("chat_id"), chatId);
  appendNonNull(out, QStringLiteral("since_ms"), sinceMs);
  // A cursor with no afterId gives just chat_id and since_ms.
  appendNonNull(out, QStringLiteral("after_id"), afterId);
  return out;
}

SyncCursorRow SyncCursorRow::read(const SqlRow& row, const QString& table) {
  // Table "s" gives "s.since_ms", which keeps columns of joined tables apart.
  const QString prefix = table.isEmpty() ? QString() : table + QLatin1Char('.');
  // Positional, so a field added to the struct needs its value at the same place here.
  return SyncCursorRow{row.text(prefix + QStringLiteral("chat_id")), row.integer(prefix + QStringLiteral("since_ms")),
                       row.optionalText(prefix + QStringLiteral("after_id"))};
}

SyncCursorsCompanion SyncCursorsCompanion::insert(QString chatId, std::int64_t sinceMs,
                                                  Value<std::optional<QString>> afterId, Value<std::int64_t> rowid) {
  SyncCursorsCompanion c;
  c.chatId = std::move(chatId);
  c.sinceMs = std::move(sinceMs);
  // Absent leaves after_id unwritten, while a present null asks for null to be stored.
  c.afterId = std::move(afterId);
  c.rowid = std::move(rowid);
  return c;
}

QString SyncCursorsCompanion::toString() const {
  return classText(QStringLiteral("SyncCursorsCompanion"), {{QStringLiteral("chatId"), chatId.toString()},
                                                            {QStringLiteral("sinceMs"), sinceMs.toString()},
                                                            {QStringLiteral("afterId"), afterId.toString()},
                                                            {QStringLiteral("rowid"), rowid.toString()}});
}

ColumnValues SyncCursorsCompanion::toColumns() const {
  ColumnValues out;
  appendPresent(out, QStringLiteral("chat_id"), chatId);
  appendPresent(out, QStringLiteral("since_ms"), sinceMs);
  appendPresent(out, QStringLiteral("after_id"), afterId);
  appendPresent(out, QStringLiteral("rowid"), rowid);
  return out;
}

}  // namespace talvio

std::size_t std::hash<talvio::SyncCursorRow>::operator()(const talvio::SyncCursorRow& row) const noexcept {
  // Must use no field that operator== ignores, or equal rows could hash differently.
  return talvio::hashValues(row.chatId, row.sinceMs, row.afterId);
}
