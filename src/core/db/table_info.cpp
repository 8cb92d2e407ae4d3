/*
 * Turns a list of column and value pairs into an SQL write with bound values and runs it on a
 * connection. The list is first checked against the table's descriptor, then split into names and
 * arguments of the same order, and the statement text comes from a per-thread cache or is built on
 * a miss. Inserts and upserts share the head of the statement and differ in what they do when a
 * key already exists.
 */
#include "core/db/table_info.h"

#include "core/db/database_error.h"
#include "core/db/sql_connection.h"

#include <QHash>
#include <QStringList>

namespace talvio {

// Walks the descriptor rather than the values, so the first failing column in table order is the
// one reported, and a name the descriptor lacks, such as rowid, passes unchecked. With `inserting`
// false a missing column is fine, but an explicit null is still refused where notNull is set.
void TableInfo::validate(const ColumnValues& values, bool inserting) const {
  for (const ColumnInfo& column : columns) {
    const auto it =
        std::find_if(values.begin(), values.end(), [&](const auto& pair) { return pair.first == column.name; });
    if (it == values.end()) {
      if (inserting && column.requiredOnInsert) {
        throw InvalidDataException(column.fieldName,
                                   QStringLiteral("%1: %2 is required on insert").arg(name, column.fieldName));
      }
      continue;
    }
    if (column.notNull && std::holds_alternative<std::monostate>(it->second)) {
      throw InvalidDataException(column.fieldName,
                                 QStringLiteral("%1: %2 may not be null").arg(name, column.fieldName));
    }
  }
}

QString placeholders(qsizetype count) {
  QStringList marks;
  marks.reserve(count);
  for (qsizetype i = 0; i < count; ++i) marks.append(QStringLiteral("?"));
  return marks.join(QStringLiteral(", "));
}

namespace {

// OR REPLACE makes SQLite delete the conflicting row before inserting, so columns left out of
// `names` fall back to their defaults, whereas an upsert leaves them as stored.
QString insertHead(const TableInfo& table, const QStringList& names, OnConflict onConflict) {
  const QString verb =
      onConflict == OnConflict::replace ? QStringLiteral("INSERT OR REPLACE INTO") : QStringLiteral("INSERT INTO");
  return QStringLiteral("%1 %2 (%3) VALUES (%4)")
      .arg(verb, table.name, names.join(QStringLiteral(", ")), placeholders(names.size()));
}

QString upsertText(const TableInfo& table, const QStringList& names, const QString& conflictColumn,
                   const QStringList& keep) {
  QStringList sets;
  for (const QString& name : names) {
    if (name == conflictColumn || keep.contains(name)) continue;
    sets.append(QStringLiteral("%1 = excluded.%1").arg(name));
  }
  // An empty SET list would be invalid SQL, hence DO NOTHING. With names id, name and phone,
  // conflict column id and phone in `keep`, the tail reads ON CONFLICT(id) DO UPDATE SET name =
  // excluded.name.
  return insertHead(table, names, OnConflict::fail) + QStringLiteral(" ON CONFLICT(%1) DO ").arg(conflictColumn) +
         (sets.isEmpty() ? QStringLiteral("NOTHING") : QStringLiteral("UPDATE SET ") + sets.join(QStringLiteral(", ")));
}

// A sync writes thousands of rows with the same columns: their statement text
// is built once per thread and looked up by what it is made of, which costs a
// fraction of formatting it again.
template <typename Build>
QString statementText(const QStringList& parts, Build build) {
  // Nothing evicts entries, so `parts` must hold only names and modes, never row values, or the
  // map would grow with the data.
  static thread_local QHash<QStringList, QString> texts;
  auto it = texts.constFind(parts);
  if (it == texts.constEnd()) it = texts.insert(parts, build());
  return *it;
}

QStringList columnNamesOf(const ColumnValues& values, SqlArgs& args) {
  QStringList names;
  names.reserve(values.size());
  args.reserve(values.size());
  // One pass fills both lists, so the nth mark in the text binds the nth value. `args` must arrive
  // empty.
  for (const auto& [name, value] : values) {
    names.append(name);
    args.append(value);
  }
  return names;
}

}  // namespace

int insertColumns(SqlConnection& db, const TableInfo& table, const ColumnValues& values, OnConflict onConflict) {
  table.validate(values, true);
  SqlArgs args;
  const QStringList names = columnNamesOf(values, args);
  // The conflict mode belongs in the key because it changes the verb for the same table and names.
  const QStringList parts =
      QStringList{table.name, onConflict == OnConflict::replace ? QStringLiteral("replace") : QStringLiteral("fail")} +
      names;
  return db.execute(statementText(parts, [&] { return insertHead(table, names, onConflict); }), args);
}

int upsertColumns(SqlConnection& db, const TableInfo& table, const ColumnValues& values, const QString& conflictColumn,
                  const QStringList& keep) {
  // Checked as an insert even when the row exists, so required columns must be given for what ends
  // as an update.
  table.validate(values, true);
  SqlArgs args;
  const QStringList names = columnNamesOf(values, args);
  // The empty entries part the lists: no name is empty.
  const QStringList parts =
      QStringList{table.name, QString(), conflictColumn, QString()} + keep + QStringList{QString()} + names;
  return db.execute(statementText(parts, [&] { return upsertText(table, names, conflictColumn, keep); }), args);
}

QString fieldText(const QString& value) { return value; }
QString fieldText(std::int64_t value) { return QString::number(value); }
QString fieldText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace talvio
