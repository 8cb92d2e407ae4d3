/*
 * Finds the values of a result row by column name and converts them to the type asked for. All
 * readers look the column up through value(); the optional ones turn NULL into nullopt, and text()
 * and integer() build on them but throw instead. Text accepts every kind of value, while an
 * integer is read from numbers alone.
 */
#include "core/db/sql_row.h"

#include "core/db/database_error.h"

namespace talvio {

const SqlValue& SqlRow::value(const QString& column) const {
  // The match is case-sensitive and takes the first of several equal names, so a join that yields
  // "id" twice gives the left one.
  const qsizetype index = columns_->indexOf(column);
  if (index < 0 || static_cast<std::size_t>(index) >= values_.size()) {
    throw InvalidDataException(column, QStringLiteral("the result has no column %1").arg(column));
  }
  return values_[static_cast<std::size_t>(index)];
}

bool SqlRow::isNull(const QString& column) const { return std::holds_alternative<std::monostate>(value(column)); }

std::optional<QString> SqlRow::optionalText(const QString& column) const {
  const SqlValue& v = value(column);
  if (std::holds_alternative<std::monostate>(v)) return std::nullopt;
  if (const auto* text = std::get_if<QString>(&v)) return *text;
  if (const auto* number = std::get_if<std::int64_t>(&v)) return QString::number(*number);
  if (const auto* real = std::get_if<double>(&v)) return QString::number(*real);
  return QString::fromUtf8(std::get<QByteArray>(v));
}

std::optional<std::int64_t> SqlRow::optionalInteger(const QString& column) const {
  const SqlValue& v = value(column);
  if (std::holds_alternative<std::monostate>(v)) return std::nullopt;
  if (const auto* number = std::get_if<std::int64_t>(&v)) return *number;
  // The fraction is cut off toward zero: 2.9 gives 2 and -2.9 gives -2.
  if (const auto* real = std::get_if<double>(&v)) return static_cast<std::int64_t>(*real);
  throw InvalidDataException(column, QStringLiteral("column %1 holds no number").arg(column));
}

QString SqlRow::text(const QString& column) const {
  auto result = optionalText(column);
  if (!result) throw InvalidDataException(column, QStringLiteral("column %1 is null").arg(column));
  return *result;
}

std::int64_t SqlRow::integer(const QString& column) const {
  auto result = optionalInteger(column);
  if (!result) throw InvalidDataException(column, QStringLiteral("column %1 is null").arg(column));
  return *result;
}

}  // namespace talvio
