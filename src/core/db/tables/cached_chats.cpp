/*
 * Maps the cached_chats table to C++ values and back. A query result goes through
 * CachedChatRow::read into a plain row; a write starts from a row or a companion, whose toColumns
 * gives the list that insertColumns and upsertColumns take, to be checked against the descriptor
 * defined here. The SQL column names are spelled out separately in the descriptor, in read and in
 * both toColumns, so a renamed column must change in each of them.
 */
#include "core/db/tables/cached_chats.h"

#include "core/utils/hash_combine.h"

#include <utility>

namespace talvio {

// Built once, on the first call, and shared from then on, so callers may hold on to the reference.
// The two flags of each column are notNull and requiredOnInsert; both are set for these four, so
// an insert that lacks one throws before any SQL runs.
const TableInfo& cachedChatsTable() {
  static const TableInfo table{QStringLiteral("cached_chats"),
                               {{QStringLiteral("id"), QStringLiteral("id"), true, true},
                                {QStringLiteral("is_pinned"), QStringLiteral("isPinned"), true, true},
                                {QStringLiteral("updated_at_ms"), QStringLiteral("updatedAtMs"), true, true},
                                {QStringLiteral("payload"), QStringLiteral("payload"), true, true}},
                               QStringLiteral("id")};
  return table;
}

QString CachedChatRow::toString() const {
  return classText(QStringLiteral("CachedChatRow"), {{QStringLiteral("id"), fieldText(id)},
                                                     {QStringLiteral("isPinned"), fieldText(isPinned)},
                                                     {QStringLiteral("updatedAtMs"), fieldText(updatedAtMs)},
                                                     {QStringLiteral("payload"), fieldText(payload)}});
}

ColumnValues CachedChatRow::toColumns() const {
  ColumnValues out;
  appendNonNull(out, QStringLiteral("id"), id);
  appendNonNull(out, QStringLiteral("is_pinned"), isPinned);
  appendNonNull(out, QStringLiteral("updated_at_ms"), updatedAtMs);
  appendNonNull(out, QStringLiteral("payload"), payload);
  return out;
}

CachedChatRow CachedChatRow::read(const SqlRow& row, const QString& table) {
  const QString prefix = table.isEmpty() ? QString() : table + QLatin1Char('.');
  // The braces fill the members by position. id and payload are both text, so swapping those two
  // reads would still compile.
  return CachedChatRow{row.text(prefix + QStringLiteral("id")), row.boolean(prefix + QStringLiteral("is_pinned")),
                       row.integer(prefix + QStringLiteral("updated_at_ms")),
                       row.text(prefix + QStringLiteral("payload"))};
}

CachedChatsCompanion CachedChatsCompanion::insert(QString id, bool isPinned, std::int64_t updatedAtMs, QString payload,
                                                  Value<std::int64_t> rowid) {
  CachedChatsCompanion c;
  c.id = std::move(id);
  c.isPinned = std::move(isPinned);
  c.updatedAtMs = std::move(updatedAtMs);
  c.payload = std::move(payload);
  // Left at its default, rowid stays absent and the write does not mention it.
  c.rowid = std::move(rowid);
  return c;
}

QString CachedChatsCompanion::toString() const {
  return classText(QStringLiteral("CachedChatsCompanion"), {{QStringLiteral("id"), id.toString()},
                                                            {QStringLiteral("isPinned"), isPinned.toString()},
                                                            {QStringLiteral("updatedAtMs"), updatedAtMs.toString()},
                                                            {QStringLiteral("payload"), payload.toString()},
                                                            {QStringLiteral("rowid"), rowid.toString()}});
}

// The descriptor has no rowid, so validate does not look at it. When present it still joins the
// column list, and an upsert then overwrites the stored one unless `keep` names it.
ColumnValues CachedChatsCompanion::toColumns() const {
  ColumnValues out;
  appendPresent(out, QStringLiteral("id"), id);
  appendPresent(out, QStringLiteral("is_pinned"), isPinned);
  appendPresent(out, QStringLiteral("updated_at_ms"), updatedAtMs);
  appendPresent(out, QStringLiteral("payload"), payload);
  appendPresent(out, QStringLiteral("rowid"), rowid);
  return out;
}

}  // namespace talvio

// Covers the same four fields as the defaulted operator==, so equal rows hash alike, as unordered
// containers need. A field added to the row should be added here too, to keep rows that differ
// only in it apart.
std::size_t std::hash<talvio::CachedChatRow>::operator()(const talvio::CachedChatRow& row) const noexcept {
  return talvio::hashValues(row.id, row.isPinned, row.updatedAtMs, row.payload);
}
