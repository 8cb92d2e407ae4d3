/*
 * Converts a chat's pins to JSON and back, one by one or as a list that keeps its order. The list
 * forms call the single ones for each pin.
 */
#include "features/messages/domain/pinned_message.h"

#include "core/utils/json/iso_time.h"
#include "core/utils/json/json_errors.h"
#include "core/utils/json/strict_json.h"

#include <nlohmann/json.hpp>

namespace talvio {

QString PinnedMessage::toString() const {
  // The pinner appears by id only, the time as the same ISO text that toJson writes.
  return QStringLiteral("PinnedMessage(message: %1, pinnedBy: %2, pinnedAt: %3)")
      .arg(message.toString(), pinnedBy.id, formatIsoInstant(pinnedAt));
}

Json PinnedMessage::toJson() const {
  return Json{{"message", message.toJson()},
              {"pinnedBy", pinnedBy.toJson()},
              {"pinnedAt", formatIsoInstant(pinnedAt).toStdString()}};
}

PinnedMessage PinnedMessage::fromJson(const Json& json) {
  const StrictJson read(json, "PinnedMessage");
  auto message = read.nested("message", Message::fromJson);
  auto pinnedBy = read.nested("pinnedBy", PersonRef::fromJson);
  return PinnedMessage{std::move(message), std::move(pinnedBy), read.time("pinnedAt")};
}

Json PinnedMessage::listToJson(const QList<PinnedMessage>& pins) {
  Json list = Json::array();
  for (const auto& pin : pins) list.push_back(pin.toJson());
  return list;
}

QList<PinnedMessage> PinnedMessage::listFromJson(const Json& json) {
  if (!json.is_array()) {
    // No single key is at fault here, so "?" fills the key's place.
    throw JsonFieldError(QStringLiteral("PinnedMessage"), QStringLiteral("?"), QStringLiteral("expected a list"));
  }
  QList<PinnedMessage> pins;
  // An unreadable pin throws out of the loop, so no partial list is returned.
  for (const auto& item : json) pins.append(fromJson(item));
  return pins;
}

}  // namespace talvio
