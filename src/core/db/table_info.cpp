#include "core/db/table_info.h"

#include "core/db/database_error.h"
#include "core/db/sql_connection.h"

#include <QStringList>

namespace talvio {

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

QString insertHead(const TableInfo& table, const ColumnValues& values, OnConflict onConflict, SqlArgs& args) {
  QStringList names;
  for (const auto& [name, value] : values) {
    names.append(name);
    args.append(value);
  }
  const QString verb =
      onConflict == OnConflict::replace ? QStringLiteral("INSERT OR REPLACE INTO") : QStringLiteral("INSERT INTO");
  return QStringLiteral("%1 %2 (%3) VALUES (%4)")
      .arg(verb, table.name, names.join(QStringLiteral(", ")), placeholders(values.size()));
}

}  // namespace

int insertColumns(SqlConnection& db, const TableInfo& table, const ColumnValues& values, OnConflict onConflict) {
  table.validate(values, true);
  SqlArgs args;
  const QString sql = insertHead(table, values, onConflict, args);
  return db.execute(sql, args);
}

int upsertColumns(SqlConnection& db, const TableInfo& table, const ColumnValues& values, const QString& conflictColumn,
                  const QStringList& keep) {
  table.validate(values, true);
  SqlArgs args;
  QString sql = insertHead(table, values, OnConflict::fail, args);
  QStringList sets;
  for (const auto& pair : values) {
    if (pair.first == conflictColumn || keep.contains(pair.first)) continue;
    sets.append(QStringLiteral("%1 = excluded.%1").arg(pair.first));
  }
  sql += QStringLiteral(" ON CONFLICT(%1) DO ").arg(conflictColumn);
  sql += sets.isEmpty() ? QStringLiteral("NOTHING") : QStringLiteral("UPDATE SET ") + sets.join(QStringLiteral(", "));
  return db.execute(sql, args);
}

QString fieldText(const QString& value) { return value; }
QString fieldText(std::int64_t value) { return QString::number(value); }
QString fieldText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace talvio
