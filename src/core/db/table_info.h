#pragma once

#include "core/db/sql_value.h"

#include <QList>
#include <QString>

#include <utility>

namespace talvio {

class SqlConnection;

// A column's values as written: (column name, value) pairs in column order.
using ColumnValues = QList<std::pair<QString, SqlValue>>;

struct ColumnInfo {
  QString name;       // snake_case, as in SQL
  QString fieldName;  // lowerCamelCase, as in the row class
  bool notNull = true;
  bool requiredOnInsert = true;
};

// What the query layer knows of one table: its name, its columns in order and
// its primary key. It refuses a write that would break NOT NULL or leave out a
// column an insert needs, before any SQL runs.
struct TableInfo {
  QString name;
  QList<ColumnInfo> columns;
  QString primaryKey;

  // Throws InvalidDataException naming the field.
  void validate(const ColumnValues& values, bool inserting) const;
};

// How an insert meets an existing row of the same key.
enum class OnConflict { fail, replace };

// INSERT of the given columns; the SQL names only our own column names, every
// value is bound. Returns the number of rows changed.
int insertColumns(SqlConnection& db, const TableInfo& table, const ColumnValues& values,
                  OnConflict onConflict = OnConflict::fail);

// INSERT ... ON CONFLICT(`conflictColumn`) DO UPDATE of every given column
// but the conflict column (and `keep`, when given).
int upsertColumns(SqlConnection& db, const TableInfo& table, const ColumnValues& values, const QString& conflictColumn,
                  const QStringList& keep = {});

// "?, ?, ?" for `count` values, for IN lists of bound values.
QString placeholders(qsizetype count);

// Text forms of field values for the rows' toString().
QString fieldText(const QString& value);
QString fieldText(std::int64_t value);
QString fieldText(bool value);
template <typename T>
QString fieldText(const std::optional<T>& value) {
  return value ? fieldText(*value) : QStringLiteral("null");
}

}  // namespace talvio
