/*
 * Carries cached_messages records between query results, C++ rows and write lists. Unlike a row,
 * which holds a value or null for each column, a companion can also leave a field absent, so it
 * suits new messages and partial updates. The nullable columns are server_id, seq, body and
 * updated_at_ms; the descriptor, the optional members and the optional reads in
 * CachedMessageRow::read must agree on them. Writes pass through toColumns, whose fixed order
 * decides the order of names and bound values in the SQL.
 */
#include "core/db/tables/cached_messages.h"

#include "core/utils/hash_combine.h"

#include <utility>

namespace talvio {

// The first flag is notNull, the second requiredOnInsert. local_id has only the first: an insert
// may leave it out, but an explicit null throws. The four columns with neither flag may be missing
// or null, and the remaining five must be given on insert.
const TableInfo& cachedMessagesTable() {
  static const TableInfo table{QStringLiteral("cached_messages"),
                               {{QStringLiteral("local_id"), QStringLiteral("localId"), true, false},
                                {QStringLiteral("client_id"), QStringLiteral("clientId"), true, true},
                                {QStringLiteral("server_id"), QStringLiteral("serverId"), false, false},
                                {QStringLiteral("chat_id"), QStringLiteral("chatId"), true, true},
                                {QStringLiteral("seq"), QStringLiteral("seq"), false, false},
                                {QStringLiteral("sent_at_ms"), QStringLiteral("sentAtMs"), true, true},
                                {QStringLiteral("status"), QStringLiteral("status"), true, true},
                                {QStringLiteral("body"), QStringLiteral("body"), false, false},
                                {QStringLiteral("payload"), QStringLiteral("payload"), true, true},
                                {QStringLiteral("updated_at_ms"), QStringLiteral("updatedAtMs"), false, false}},
                               QStringLiteral("local_id")};
  return table;
}

// The optional fields go through the fieldText template, so a seq of 12 prints as 12 and a missing
// one as null. A body holding the word null looks the same as no body, so this text cannot be read
// back reliably.
QString CachedMessageRow::toString() const {
  return classText(QStringLiteral("CachedMessageRow"), {{QStringLiteral("localId"), fieldText(localId)},
                                                        {QStringLiteral("clientId"), fieldText(clientId)},
                                                        {QStringLiteral("serverId"), fieldText(serverId)},
                                                        {QStringLiteral("chatId"), fieldText(chatId)},
                                                        {QStringLiteral("seq"), fieldText(seq)},
                                                        {QStringLiteral("sentAtMs"), fieldText(sentAtMs)},
                                                        {QStringLiteral("status"), fieldText(status)},
                                                        {QStringLiteral("body"), fieldText(body)},
                                                        {QStringLiteral("payload"), fieldText(payload)},
                                                        {QStringLiteral("updatedAtMs"), fieldText(updatedAtMs)}});
}

// A null field yields no pair at all, so upserting a row whose body is null leaves the stored body
// as it was instead of clearing it. The set of columns, and with it the statement text, therefore
// varies from row to row.
ColumnValues CachedMessageRow::toColumns() const {
  ColumnValues out;
  // localId is not optional, so it is written even when it still holds its default of 0. For a new
  // message, a companion leaves the column out.
  appendNonNull(out, QStringLiteral("local_id"), localId);
  appendNonNull(out, QStringLiteral("client_id"), clientId);
  appendNonNull(out, QStringLiteral("server_id"), serverId);
  appendNonNull(out, QStringLiteral("chat_id"), chatId);
  appendNonNull(out, QStringLiteral("seq"), seq);
  appendNonNull(out, QStringLiteral("sent_at_ms"), sentAtMs);
  appendNonNull(out, QStringLiteral("status"), status);
  appendNonNull(out, QStringLiteral("body"), body);
  appendNonNull(out, QStringLiteral("payload"), payload);
  appendNonNull(out, QStringLiteral("updated_at_ms"), updatedAtMs);
  return out;
}

CachedMessageRow CachedMessageRow::read(const SqlRow& row, const QString& table) {
  const QString prefix = table.isEmpty() ? QString() : table + QLatin1Char('.');
  // Ten values fill the members by position, so their order must follow the struct's. Several
  // neighbours are text, where a swap would compile unnoticed. The optional reads stand at the
  // nullable columns, which keeps an SQL null apart from an empty text or a zero.
  return CachedMessageRow{row.integer(prefix + QStringLiteral("local_id")),
                          row.text(prefix + QStringLiteral("client_id")),
                          row.optionalText(prefix + QStringLiteral("server_id")),
                          row.text(prefix + QStringLiteral("chat_id")),
                          row.optionalInteger(prefix + QStringLiteral("seq")),
                          row.integer(prefix + QStringLiteral("sent_at_ms")),
                          row.text(prefix + QStringLiteral("status")),
                          row.optionalText(prefix + QStringLiteral("body")),
                          row.text(prefix + QStringLiteral("payload")),
                          row.optionalInteger(prefix + QStringLiteral("updated_at_ms"))};
}

// Takes the five required values first and the nullable ones after them, which is not column
// order; toColumns restores that. clientId, chatId, status and payload share a type, so check the
// argument order at each call. localId has no parameter and stays absent unless the caller sets
// the field afterwards.
CachedMessagesCompanion CachedMessagesCompanion::insert(QString clientId, QString chatId, std::int64_t sentAtMs,
                                                        QString status, QString payload,
                                                        Value<std::optional<QString>> serverId,
                                                        Value<std::optional<std::int64_t>> seq,
                                                        Value<std::optional<QString>> body,
                                                        Value<std::optional<std::int64_t>> updatedAtMs) {
  CachedMessagesCompanion c;
  c.clientId = std::move(clientId);
  c.chatId = std::move(chatId);
  c.sentAtMs = std::move(sentAtMs);
  c.status = std::move(status);
  c.payload = std::move(payload);
  // These four arrive already wrapped, so an argument left at its default stays absent here and
  // its column is not written. The inner optional is a separate matter: it lets a field be present
  // and null.
  c.serverId = std::move(serverId);
  c.seq = std::move(seq);
  c.body = std::move(body);
  c.updatedAtMs = std::move(updatedAtMs);
  return c;
}

QString CachedMessagesCompanion::toString() const {
  return classText(QStringLiteral("CachedMessagesCompanion"), {{QStringLiteral("localId"), localId.toString()},
                                                               {QStringLiteral("clientId"), clientId.toString()},
                                                               {QStringLiteral("serverId"), serverId.toString()},
                                                               {QStringLiteral("chatId"), chatId.toString()},
                                                               {QStringLiteral("seq"), seq.toString()},
                                                               {QStringLiteral("sentAtMs"), sentAtMs.toString()},
                                                               {QStringLiteral("status"), status.toString()},
                                                               {QStringLiteral("body"), body.toString()},
                                                               {QStringLiteral("payload"), payload.toString()},
                                                               {QStringLiteral("updatedAtMs"), updatedAtMs.toString()}});
}

// Appends in descriptor order whatever order the fields were set in, so equal sets of present
// fields give equal cache keys. A companion from insert with only seq added gives client_id,
// chat_id, seq, sent_at_ms, status and payload: six names and six marks.
ColumnValues CachedMessagesCompanion::toColumns() const {
  ColumnValues out;
  appendPresent(out, QStringLiteral("local_id"), localId);
  appendPresent(out, QStringLiteral("client_id"), clientId);
  appendPresent(out, QStringLiteral("server_id"), serverId);
  appendPresent(out, QStringLiteral("chat_id"), chatId);
  appendPresent(out, QStringLiteral("seq"), seq);
  appendPresent(out, QStringLiteral("sent_at_ms"), sentAtMs);
  appendPresent(out, QStringLiteral("status"), status);
  appendPresent(out, QStringLiteral("body"), body);
  appendPresent(out, QStringLiteral("payload"), payload);
  appendPresent(out, QStringLiteral("updated_at_ms"), updatedAtMs);
  return out;
}

}  // namespace talvio

std::size_t std::hash<talvio::CachedMessageRow>::operator()(const talvio::CachedMessageRow& row) const noexcept {
  // Takes in the same ten fields as operator==, localId included, so two records of one message
  // with different local ids count as different rows.
  return talvio::hashValues(row.localId, row.clientId, row.serverId, row.chatId, row.seq, row.sentAtMs, row.status,
                            row.body, row.payload, row.updatedAtMs);
}
