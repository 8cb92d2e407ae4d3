#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace talvio {

// One SQLite value: NULL, INTEGER, REAL, TEXT or BLOB.
using SqlValue = std::variant<std::monostate, std::int64_t, double, QString, QByteArray>;

// The arguments bound to a statement's "?" placeholders, in order.
using SqlArgs = QList<SqlValue>;

inline SqlValue sqlNull() { return SqlValue{}; }
inline SqlValue sqlText(const std::optional<QString>& text) { return text ? SqlValue{*text} : SqlValue{}; }
inline SqlValue sqlInt(const std::optional<std::int64_t>& value) { return value ? SqlValue{*value} : SqlValue{}; }
inline SqlValue sqlBool(bool value) { return SqlValue{std::int64_t{value ? 1 : 0}}; }

}  // namespace talvio
