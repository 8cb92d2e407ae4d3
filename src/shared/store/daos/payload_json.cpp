/*
 * Turns JSON into payload text and back, and dates into epoch milliseconds and back: 1500 becomes
 * 1.5 seconds after the epoch, UTC.
 */
#include "shared/store/daos/payload_json.h"

#include <nlohmann/json.hpp>

namespace talvio {

QString encodePayload(const Json& json) { return QString::fromStdString(json.dump()); }

Json decodePayload(const QString& payload) { return Json::parse(payload.toStdString()); }

std::int64_t toMs(const QDateTime& time) { return time.toMSecsSinceEpoch(); }

QDateTime fromMs(std::int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); }

}  // namespace talvio
