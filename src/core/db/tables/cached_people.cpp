/*
 * Carries cached_people records between query results, C++ rows and write lists. Name and phone
 * have columns of their own beside the payload text, and nothing here checks that they match it,
 * so whoever fills a row or companion must keep the three in step. The path is the same both ways
 * round: read builds a row from a result, and toColumns of the row or companion feeds the insert
 * and upsert functions, with the descriptor as their rule book.
 */
#include "core/db/tables/cached_people.h"

#include "core/utils/hash_combine.h"

#include <utility>

namespace talvio {

// Phone is required and not nullable like the rest, so a person without a number needs some
// non-null text there; leaving the field absent makes an insert throw.
const TableInfo& cachedPeopleTable() {
  static const TableInfo table{QStringLiteral("cached_people"),
                               {{QStringLiteral("id"), QStringLiteral("id"), true, true},
                                {QStringLiteral("name"), QStringLiteral("name"), true, true},
                                {QStringLiteral("phone"), QStringLiteral("phone"), true, true},
                                {QStringLiteral("payload"), QStringLiteral("payload"), true, true},
                                {QStringLiteral("cached_at_ms"), QStringLiteral("cachedAtMs"), true, true}},
                               QStringLiteral("id")};
  return table;
}

QString CachedPersonRow::toString() const {
  return classText(QStringLiteral("CachedPersonRow"), {{QStringLiteral("id"), fieldText(id)},
                                                       {QStringLiteral("name"), fieldText(name)},
                                                       {QStringLiteral("phone"), fieldText(phone)},
                                                       {QStringLiteral("payload"), fieldText(payload)},
                                                       {QStringLiteral("cachedAtMs"), fieldText(cachedAtMs)}});
}

// With no optional field, the result has five pairs each time. Upserted on id, that makes four SET
// entries: name, phone, payload and cached_at_ms.
ColumnValues CachedPersonRow::toColumns() const {
  ColumnValues out;
  appendNonNull(out, QStringLiteral("id"), id);
  appendNonNull(out, QStringLiteral("name"), name);
  appendNonNull(out, QStringLiteral("phone"), phone);
  appendNonNull(out, QStringLiteral("payload"), payload);
  appendNonNull(out, QStringLiteral("cached_at_ms"), cachedAtMs);
  return out;
}

CachedPersonRow CachedPersonRow::read(const SqlRow& row, const QString& table) {
  const QString prefix = table.isEmpty() ? QString() : table + QLatin1Char('.');
  // The first four values are all text and fill the members by position, so a changed order would
  // compile and put, say, the phone into the name.
  return CachedPersonRow{row.text(prefix + QStringLiteral("id")), row.text(prefix + QStringLiteral("name")),
                         row.text(prefix + QStringLiteral("phone")), row.text(prefix + QStringLiteral("payload")),
                         row.integer(prefix + QStringLiteral("cached_at_ms"))};
}

// Four text parameters in a row follow the column order; the compiler cannot catch a mix-up
// between them.
CachedPeopleCompanion CachedPeopleCompanion::insert(QString id, QString name, QString phone, QString payload,
                                                    std::int64_t cachedAtMs, Value<std::int64_t> rowid) {
  CachedPeopleCompanion c;
  c.id = std::move(id);
  c.name = std::move(name);
  c.phone = std::move(phone);
  c.payload = std::move(payload);
  c.cachedAtMs = std::move(cachedAtMs);
  c.rowid = std::move(rowid);
  return c;
}

// Labels follow the C++ field names, such as cachedAtMs, not the SQL ones, and include rowid,
// which the row type does not have.
QString CachedPeopleCompanion::toString() const {
  return classText(QStringLiteral("CachedPeopleCompanion"), {{QStringLiteral("id"), id.toString()},
                                                             {QStringLiteral("name"), name.toString()},
                                                             {QStringLiteral("phone"), phone.toString()},
                                                             {QStringLiteral("payload"), payload.toString()},
                                                             {QStringLiteral("cachedAtMs"), cachedAtMs.toString()},
                                                             {QStringLiteral("rowid"), rowid.toString()}});
}

// For a partial update, set just the fields to change: the rest give no pair. upsertColumns still
// validates as an insert, so it refuses such a list.
ColumnValues CachedPeopleCompanion::toColumns() const {
  ColumnValues out;
  appendPresent(out, QStringLiteral("id"), id);
  appendPresent(out, QStringLiteral("name"), name);
  appendPresent(out, QStringLiteral("phone"), phone);
  appendPresent(out, QStringLiteral("payload"), payload);
  appendPresent(out, QStringLiteral("cached_at_ms"), cachedAtMs);
  // Not a descriptor column, so it goes last and skips the null and required checks.
  appendPresent(out, QStringLiteral("rowid"), rowid);
  return out;
}

}  // namespace talvio

// Must stay a function of fields that operator== compares, or equal rows could land in different
// buckets. Being noexcept, it ends the program if hashing throws.
std::size_t std::hash<talvio::CachedPersonRow>::operator()(const talvio::CachedPersonRow& row) const noexcept {
  return talvio::hashValues(row.id, row.name, row.phone, row.payload, row.cachedAtMs);
}
