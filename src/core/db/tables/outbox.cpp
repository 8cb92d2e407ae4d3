/*
 * Carries outbox entries between SQL and C++. A result row becomes an OutboxEntry through read,
 * while insert builds a companion whose fields also record whether they were given; toColumns on
 * either yields the columns for a write. The entry stands for a whole stored row, whereas a
 * companion can hold just a few columns, which suits a partial update. Column names repeat in the
 * descriptor, in read and in both toColumns and must stay in step with the schema.
 */
#include "core/db/tables/outbox.h"

#include "core/utils/hash_combine.h"

#include <utility>

namespace talvio {

const TableInfo& outboxTable() {
  // The flags part ways for two columns: attempts is NOT NULL yet not demanded by insert, because
  // the schema gives it DEFAULT 0, and last_error is nullable and so optional too.
  static const TableInfo table{QStringLiteral("outbox"),
                               {{QStringLiteral("client_id"), QStringLiteral("clientId"), true, true},
                                {QStringLiteral("chat_id"), QStringLiteral("chatId"), true, true},
                                {QStringLiteral("payload"), QStringLiteral("payload"), true, true},
                                {QStringLiteral("attempts"), QStringLiteral("attempts"), true, false},
                                {QStringLiteral("last_error"), QStringLiteral("lastError"), false, false},
                                {QStringLiteral("created_at_ms"), QStringLiteral("createdAtMs"), true, true}},
                               QStringLiteral("client_id")};
  return table;
}

QString OutboxEntry::toString() const {
  return classText(QStringLiteral("OutboxEntry"), {{QStringLiteral("clientId"), fieldText(clientId)},
                                                   {QStringLiteral("chatId"), fieldText(chatId)},
                                                   {QStringLiteral("payload"), fieldText(payload)},
                                                   {QStringLiteral("attempts"), fieldText(attempts)},
                                                   {QStringLiteral("lastError"), fieldText(lastError)},
                                                   {QStringLiteral("createdAtMs"), fieldText(createdAtMs)}});
}

ColumnValues OutboxEntry::toColumns() const {
  ColumnValues out;
  appendNonNull(out, QStringLiteral("client_id"), clientId);
  appendNonNull(out, QStringLiteral("chat_id"), chatId);
  appendNonNull(out, QStringLiteral("payload"), payload);
  appendNonNull(out, QStringLiteral("attempts"), attempts);
  // The one nullable field here: an entry without an error yields five columns instead of six, so
  // that list alone cannot set a stored last_error back to null.
  appendNonNull(out, QStringLiteral("last_error"), lastError);
  appendNonNull(out, QStringLiteral("created_at_ms"), createdAtMs);
  return out;
}

OutboxEntry OutboxEntry::read(const SqlRow& row, const QString& table) {
  // For table "o" the first key is "o.client_id"; the dot is added only after a table name, so
  // bare column names stay intact.
  const QString prefix = table.isEmpty() ? QString() : table + QLatin1Char('.');
  // Filled by position, in the order of the struct's fields.
  return OutboxEntry{row.text(prefix + QStringLiteral("client_id")),
                     row.text(prefix + QStringLiteral("chat_id")),
                     row.text(prefix + QStringLiteral("payload")),
                     row.integer(prefix + QStringLiteral("attempts")),
                     row.optionalText(prefix + QStringLiteral("last_error")),
                     row.integer(prefix + QStringLiteral("created_at_ms"))};
}

// createdAtMs comes before attempts here, unlike in the struct, because parameters with defaults
// must come last.
OutboxCompanion OutboxCompanion::insert(QString clientId, QString chatId, QString payload, std::int64_t createdAtMs,
                                        Value<std::int64_t> attempts, Value<std::optional<QString>> lastError,
                                        Value<std::int64_t> rowid) {
  OutboxCompanion c;
  c.clientId = std::move(clientId);
  c.chatId = std::move(chatId);
  c.payload = std::move(payload);
  c.createdAtMs = std::move(createdAtMs);
  // Left absent, attempts is not written and a new row gets the column default of 0.
  c.attempts = std::move(attempts);
  c.lastError = std::move(lastError);
  c.rowid = std::move(rowid);
  return c;
}

QString OutboxCompanion::toString() const {
  return classText(QStringLiteral("OutboxCompanion"), {{QStringLiteral("clientId"), clientId.toString()},
                                                       {QStringLiteral("chatId"), chatId.toString()},
                                                       {QStringLiteral("payload"), payload.toString()},
                                                       {QStringLiteral("attempts"), attempts.toString()},
                                                       {QStringLiteral("lastError"), lastError.toString()},
                                                       {QStringLiteral("createdAtMs"), createdAtMs.toString()},
                                                       {QStringLiteral("rowid"), rowid.toString()}});
}

ColumnValues OutboxCompanion::toColumns() const {
  ColumnValues out;
  appendPresent(out, QStringLiteral("client_id"), clientId);
  appendPresent(out, QStringLiteral("chat_id"), chatId);
  appendPresent(out, QStringLiteral("payload"), payload);
  appendPresent(out, QStringLiteral("attempts"), attempts);
  // The Value around an optional keeps three cases apart: absent, present but null, and present
  // with text. Only the first leaves the column out.
  appendPresent(out, QStringLiteral("last_error"), lastError);
  appendPresent(out, QStringLiteral("created_at_ms"), createdAtMs);
  appendPresent(out, QStringLiteral("rowid"), rowid);
  return out;
}

}  // namespace talvio

std::size_t std::hash<talvio::OutboxEntry>::operator()(const talvio::OutboxEntry& row) const noexcept {
  // Covers all six compared fields; one that is left out of operator== must be left out here too.
  return talvio::hashValues(row.clientId, row.chatId, row.payload, row.attempts, row.lastError, row.createdAtMs);
}
