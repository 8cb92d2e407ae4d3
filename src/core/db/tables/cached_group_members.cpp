/*
 * Carries cached_group_members records between query results, C++ rows and write lists. The
 * descriptor names chat_id as the primary key, so a chat has a single record, and its payload
 * passes through as plain text that is not parsed here. Reading goes through the row's read, while
 * writing goes through toColumns of the row or the companion.
 */
#include "core/db/tables/cached_group_members.h"

#include "core/utils/hash_combine.h"

#include <utility>

namespace talvio {

// No column here is nullable or optional on insert, so a partial companion passes validate only
// when it is called with `inserting` false.
const TableInfo& cachedGroupMembersTable() {
  static const TableInfo table{QStringLiteral("cached_group_members"),
                               {{QStringLiteral("chat_id"), QStringLiteral("chatId"), true, true},
                                {QStringLiteral("payload"), QStringLiteral("payload"), true, true},
                                {QStringLiteral("cached_at_ms"), QStringLiteral("cachedAtMs"), true, true}},
                               QStringLiteral("chat_id")};
  return table;
}

QString CachedGroupMembersRow::toString() const {
  return classText(QStringLiteral("CachedGroupMembersRow"), {{QStringLiteral("chatId"), fieldText(chatId)},
                                                             {QStringLiteral("payload"), fieldText(payload)},
                                                             {QStringLiteral("cachedAtMs"), fieldText(cachedAtMs)}});
}

// No field is optional, so a row gives the same three columns in the same order each time, and its
// inserts reuse one cached statement text per thread and conflict mode.
ColumnValues CachedGroupMembersRow::toColumns() const {
  ColumnValues out;
  appendNonNull(out, QStringLiteral("chat_id"), chatId);
  appendNonNull(out, QStringLiteral("payload"), payload);
  appendNonNull(out, QStringLiteral("cached_at_ms"), cachedAtMs);
  return out;
}

CachedGroupMembersRow CachedGroupMembersRow::read(const SqlRow& row, const QString& table) {
  const QString prefix = table.isEmpty() ? QString() : table + QLatin1Char('.');
  // Filled by position: chat_id and payload are both text, so their order must follow the
  // struct's.
  return CachedGroupMembersRow{row.text(prefix + QStringLiteral("chat_id")),
                               row.text(prefix + QStringLiteral("payload")),
                               row.integer(prefix + QStringLiteral("cached_at_ms"))};
}

// The caller supplies the cache time; no clock is read here. chatId and payload share a type, so
// the compiler will not notice swapped arguments.
CachedGroupMembersCompanion CachedGroupMembersCompanion::insert(QString chatId, QString payload,
                                                                std::int64_t cachedAtMs, Value<std::int64_t> rowid) {
  CachedGroupMembersCompanion c;
  c.chatId = std::move(chatId);
  c.payload = std::move(payload);
  c.cachedAtMs = std::move(cachedAtMs);
  c.rowid = std::move(rowid);
  return c;
}

QString CachedGroupMembersCompanion::toString() const {
  return classText(QStringLiteral("CachedGroupMembersCompanion"),
                   {{QStringLiteral("chatId"), chatId.toString()},
                    {QStringLiteral("payload"), payload.toString()},
                    {QStringLiteral("cachedAtMs"), cachedAtMs.toString()},
                    {QStringLiteral("rowid"), rowid.toString()}});
}

// A companion from insert without a rowid gives three pairs, bound to "?, ?, ?"; with one it gives
// four and so a second statement text.
ColumnValues CachedGroupMembersCompanion::toColumns() const {
  ColumnValues out;
  appendPresent(out, QStringLiteral("chat_id"), chatId);
  appendPresent(out, QStringLiteral("payload"), payload);
  appendPresent(out, QStringLiteral("cached_at_ms"), cachedAtMs);
  appendPresent(out, QStringLiteral("rowid"), rowid);
  return out;
}

}  // namespace talvio

std::size_t std::hash<talvio::CachedGroupMembersRow>::operator()(
    const talvio::CachedGroupMembersRow& row) const noexcept {
  // cachedAtMs takes part here as in operator==, so the same chat and payload cached at another
  // time make a different row.
  return talvio::hashValues(row.chatId, row.payload, row.cachedAtMs);
}
