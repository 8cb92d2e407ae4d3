#pragma once

#include "core/db/sql_value.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace talvio {

// One result row, read by column name. Readers of NOT NULL columns throw
// InvalidDataException when the column holds NULL.
class SqlRow {
 public:
  SqlRow(std::shared_ptr<const QStringList> columns, std::vector<SqlValue> values)
      : columns_(std::move(columns)), values_(std::move(values)) {}

  const SqlValue& value(const QString& column) const;
  bool isNull(const QString& column) const;

  QString text(const QString& column) const;
  std::int64_t integer(const QString& column) const;
  bool boolean(const QString& column) const { return integer(column) != 0; }
  std::optional<QString> optionalText(const QString& column) const;
  std::optional<std::int64_t> optionalInteger(const QString& column) const;

  const std::vector<SqlValue>& values() const noexcept { return values_; }

 private:
  std::shared_ptr<const QStringList> columns_;
  std::vector<SqlValue> values_;
};

using SqlRows = std::vector<SqlRow>;

}  // namespace talvio
