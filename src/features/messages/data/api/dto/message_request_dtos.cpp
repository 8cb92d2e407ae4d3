/*
 * Builds the JSON request bodies for sending, editing, reacting to, forwarding and marking
 * messages read, with required fields in the initial object and optional ones added after it.
 */
#include "features/messages/data/api/dto/message_request_dtos.h"

#include "core/utils/json/json_writer.h"

#include <nlohmann/json.hpp>

namespace talvio {

namespace {

using json_writer::putIfSet;
using json_writer::stringList;

// An unset list leaves the key out, while a set but empty one still writes it.
void putMentions(Json& json, const std::optional<QList<MentionDto>>& mentions) {
  if (mentions) json["mentions"] = MentionDtoListConverter::toJson(*mentions);
}

}  // namespace

Json SendMessageDto::toJson() const {
  Json json{{"clientMessageId", clientMessageId.toStdString()}, {"type", wireNameOf(type).toStdString()}};
  putIfSet(json, "text", text);
  if (mediaIds) json["mediaIds"] = stringList(*mediaIds);
  putIfSet(json, "stickerId", stickerId);
  if (location) json["location"] = location->toJson();
  putIfSet(json, "replyToId", replyToId);
  putMentions(json, mentions);
  return json;
}

Json EditMessageDto::toJson() const {
  Json json{{"text", text.toStdString()}};
  putMentions(json, mentions);
  return json;
}

// The double braces make nlohmann/json build an object; single ones would give a two-element
// array.
Json SetReactionDto::toJson() const { return Json{{"emoji", emoji.toStdString()}}; }

Json ForwardMessageDto::toJson() const {
  // One clientMessageId covers all the target chats of the request.
  return Json{{"chatIds", stringList(chatIds)}, {"clientMessageId", clientMessageId.toStdString()}};
}

Json MarkReadDto::toJson() const { return Json{{"seq", seq}}; }

}  // namespace talvio
