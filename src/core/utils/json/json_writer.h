#pragma once

// Writers leave out a key whose value is none instead of writing null.

#include "core/utils/json/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace talvio::json_writer {

void putIfSet(Json& json, const char* key, const std::optional<QString>& value);
void putIfSet(Json& json, const char* key, const std::optional<qint64>& value);
void putIfSet(Json& json, const char* key, const std::optional<double>& value);
void putIfSet(Json& json, const char* key, const std::optional<bool>& value);
// As UTC ISO 8601 text with milliseconds and "Z".
void putIfSet(Json& json, const char* key, const std::optional<QDateTime>& value);
void putIfSet(Json& json, const char* key, const std::optional<Json>& value);
// A JSON array of the strings, in order.
Json stringList(const QStringList& items);

}  // namespace talvio::json_writer
