/*
 * Maps the cached_pins table to C++ values and back. A result row goes through read into a
 * CachedPinsRow, and toColumns turns such a row, or a companion built by insert, into the column
 * list for a write. The column names are spelled out separately in the descriptor, in read and in
 * both toColumns, so a renamed column has to change in each.
 */
#include "core/db/tables/cached_pins.h"

#include "core/utils/hash_combine.h"

#include <utility>

namespace talvio {

const TableInfo& cachedPinsTable() {
  // In each column entry the first flag agrees with NOT NULL in the schema and the second with the
  // arguments that insert demands. rowid has no entry, though the companion can carry it.
  static const TableInfo table{QStringLiteral("cached_pins"),
                               {{QStringLiteral("chat_id"), QStringLiteral("chatId"), true, true},
                                {QStringLiteral("payload"), QStringLiteral("payload"), true, true},
                                {QStringLiteral("cached_at_ms"), QStringLiteral("cachedAtMs"), true, true}},
                               QStringLiteral("chat_id")};
  return table;
}

QString CachedPinsRow::toString() const {
  return classText(QStringLiteral("CachedPinsRow"), {{QStringLiteral("chatId"), fieldText(chatId)},
                                                     {QStringLiteral("payload"), fieldText(payload)},
                                                     {QStringLiteral("cachedAtMs"), fieldText(cachedAtMs)}});
}

ColumnValues CachedPinsRow::toColumns() const {
  ColumnValues out;
  appendNonNull(out, QStringLiteral("chat_id"), chatId);
  appendNonNull(out, QStringLiteral("payload"), payload);
  appendNonNull(out, QStringLiteral("cached_at_ms"), cachedAtMs);
  return out;
}

CachedPinsRow CachedPinsRow::read(const SqlRow& row, const QString& table) {
  // With table "p" the keys become "p.chat_id" and so on; with an empty one they stay bare.
  const QString prefix = table.isEmpty() ? QString() : table + QLatin1Char('.');
  // The values fill the struct by position, so they must keep its field order.
  return CachedPinsRow{row.text(prefix + QStringLiteral("chat_id")), row.text(prefix + QStringLiteral("payload")),
                       row.integer(prefix + QStringLiteral("cached_at_ms"))};
}

CachedPinsCompanion CachedPinsCompanion::insert(QString chatId, QString payload, std::int64_t cachedAtMs,
                                                Value<std::int64_t> rowid) {
  CachedPinsCompanion c;
  c.chatId = std::move(chatId);
  c.payload = std::move(payload);
  c.cachedAtMs = std::move(cachedAtMs);
  c.rowid = std::move(rowid);
  return c;
}

QString CachedPinsCompanion::toString() const {
  return classText(QStringLiteral("CachedPinsCompanion"), {{QStringLiteral("chatId"), chatId.toString()},
                                                           {QStringLiteral("payload"), payload.toString()},
                                                           {QStringLiteral("cachedAtMs"), cachedAtMs.toString()},
                                                           {QStringLiteral("rowid"), rowid.toString()}});
}

ColumnValues CachedPinsCompanion::toColumns() const {
  ColumnValues out;
  appendPresent(out, QStringLiteral("chat_id"), chatId);
  appendPresent(out, QStringLiteral("payload"), payload);
  appendPresent(out, QStringLiteral("cached_at_ms"), cachedAtMs);
  appendPresent(out, QStringLiteral("rowid"), rowid);
  return out;
}

}  // namespace talvio

std::size_t std::hash<talvio::CachedPinsRow>::operator()(const talvio::CachedPinsRow& row) const noexcept {
  // Takes the same three fields that operator== compares, so equal rows hash alike.
  return talvio::hashValues(row.chatId, row.payload, row.cachedAtMs);
}
