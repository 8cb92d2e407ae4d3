#pragma once

#include "core/utils/json/json.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace talvio {

// Payload text of a domain value, and the JSON of a payload; an unreadable
// payload throws (the caller's read fails).
QString encodePayload(const Json& json);
Json decodePayload(const QString& payload);

// Milliseconds since the epoch, and back as UTC.
std::int64_t toMs(const QDateTime& time);
QDateTime fromMs(std::int64_t ms);

}  // namespace talvio
