/*
 * Converts an outbox message to JSON and back. The hash is computed from that same JSON, so a
 * field left out of toJson is missing from both.
 */
#include "features/messages/domain/outgoing_message.h"

#include "core/utils/json/strict_json.h"

#include <nlohmann/json.hpp>

namespace talvio {

OutgoingMessage OutgoingMessage::withContent(MessageContent value) const {
  OutgoingMessage copy = *this;
  copy.content = std::move(value);
  return copy;
}

QString OutgoingMessage::toString() const {
  // The three-argument arg() fills the places in one pass, so a "%2" inside a chat id is not
  // replaced.
  return QStringLiteral("OutgoingMessage(chatId: %1, clientId: %2, content: %3)")
      .arg(chatId, clientId, content.toString());
}

Json OutgoingMessage::toJson() const {
  Json json{{"chatId", chatId.toStdString()}, {"clientId", clientId.toStdString()}, {"content", content.toJson()}};
  if (replyToId) json["replyToId"] = replyToId->toStdString();
  Json ids = Json::array();
  // A std::set iterates in sorted order, so equal messages give equal arrays.
  for (const auto& id : mentions) ids.push_back(id.toStdString());
  json["mentions"] = std::move(ids);
  return json;
}

OutgoingMessage OutgoingMessage::fromJson(const Json& json) {
  const StrictJson read(json, "OutgoingMessage");
  auto chatId = read.string("chatId");
  auto clientId = read.string("clientId");
  OutgoingMessage message{std::move(chatId),
                          std::move(clientId),
                          read.nested("content", MessageContent::fromJson),
                          read.optionalString("replyToId"),
                          {}};
  // Repeated ids collapse in the set; one entry that is not a string fails the whole message.
  if (const Json* ids = read.optionalArray("mentions")) {
    for (const auto& id : *ids) {
      if (!id.is_string()) read.fail("mentions", QStringLiteral("expected strings"));
      message.mentions.insert(QString::fromStdString(id.get<std::string>()));
    }
  }
  return message;
}

std::size_t OutgoingMessage::hash() const { return std::hash<std::string>{}(toJson().dump()); }

}  // namespace talvio
