#pragma once

#include "core/db/table_info.h"

#include <QString>

#include <optional>
#include <utility>

namespace talvio {

// A companion's field: present with a value (possibly null for a nullable
// column) or absent, in which case the column is not written at all.
template <typename T>
class Value {
 public:
  Value() = default;
  Value(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design, like a plain field
  static Value absent() { return Value(); }

  bool present() const noexcept { return value_.has_value(); }
  const T& value() const { return *value_; }

  bool operator==(const Value&) const = default;

  QString toString() const {
    return value_ ? QStringLiteral("Value(%1)").arg(fieldText(*value_)) : QStringLiteral("Value.absent()");
  }

 private:
  std::optional<T> value_;
};

namespace detail {
inline SqlValue toSql(const QString& v) { return v; }
inline SqlValue toSql(std::int64_t v) { return v; }
inline SqlValue toSql(bool v) { return sqlBool(v); }
template <typename T>
SqlValue toSql(const std::optional<T>& v) {
  return v ? toSql(*v) : SqlValue{};
}
}  // namespace detail

// Appends the column when the field is present.
template <typename T>
void appendPresent(ColumnValues& out, const QString& column, const Value<T>& field) {
  if (field.present()) out.append({column, detail::toSql(field.value())});
}

// Appends the column unless it is a null optional (a row's column map).
template <typename T>
void appendNonNull(ColumnValues& out, const QString& column, const T& field) {
  if constexpr (requires { field.has_value(); }) {
    if (!field.has_value()) return;
  }
  out.append({column, detail::toSql(field)});
}

// "Name(field: value, field: value)"
QString classText(const QString& className, const QList<std::pair<QString, QString>>& fields);

}  // namespace talvio
