/*
 * Renders a presence as text and as JSON, with the time formatted alike in both. An unknown time
 * is "null" in the text, but its key is absent from the JSON.
 */
#include "features/people/domain/presence.h"

#include "core/utils/json/iso_time.h"

#include <nlohmann/json.hpp>

namespace talvio {

QString Presence::toString() const {
  return QStringLiteral("Presence(userId: %1, isOnline: %2, lastSeenAt: %3)")
      .arg(userId, isOnline ? QStringLiteral("true") : QStringLiteral("false"),
           lastSeenAt ? formatIsoInstant(*lastSeenAt) : QStringLiteral("null"));
}

Json Presence::toJson() const {
  Json json{{"userId", userId.toStdString()}, {"isOnline", isOnline}};
  if (lastSeenAt) json["lastSeenAt"] = formatIsoInstant(*lastSeenAt).toStdString();
  return json;
}

}  // namespace talvio
