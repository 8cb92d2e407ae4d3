/*
 * Converts message records to and from JSON. Each fromJson wraps its input in a StrictJson bound
 * to the record's kTypeName, so a failed strict read can name the record, while the message reads
 * its nested records and lists through lenient helpers that keep one bad part from failing the
 * whole. Each toJson starts from the required fields, skips optionals that hold nothing, and
 * writes plain flags and lists unconditionally. The message hash is built on toJson, so what is
 * written there also decides what is hashed.
 */
#include "features/messages/data/api/dto/message_response_dto.h"

#include "core/utils/json/json_writer.h"
#include "core/utils/json/strict_json.h"

#include <nlohmann/json.hpp>

namespace talvio {

namespace {

using json_writer::putIfSet;

// Converts the optional record first and leaves it to putIfSet whether the key appears, so call
// sites need no check of their own.
template <class T>
void putObject(Json& json, const char* key, const std::optional<T>& value) {
  putIfSet(json, key, LenientObjectConverter<T>::toJson(value));
}

}  // namespace

MessageSenderDto MessageSenderDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  MessageSenderDto dto;
  dto.id = read.string("id");
  // Only the id is required. A missing name becomes an empty string, and toJson writes it back as
  // such: {"id":"u1"} returns as {"id":"u1","name":""}.
  dto.name = read.stringOr("name", {});
  dto.username = read.optionalString("username");
  dto.avatar = read.optionalString("avatar");
  return dto;
}

Json MessageSenderDto::toJson() const {
  Json json{{"id", id.toStdString()}, {"name", name.toStdString()}};
  putIfSet(json, "username", username);
  putIfSet(json, "avatar", avatar);
  return json;
}

MessageReplyDto MessageReplyDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  MessageReplyDto dto;
  dto.id = read.string("id");
  dto.seq = read.optionalInteger("seq");
  // rawOrNull gives the enum reader a null when the key is missing, and null matches no wire word,
  // so a missing type and an unrecognised one both end as unknown without failing the reply.
  dto.type = messageTypeDtoFromJson(lenient_detail::rawOrNull(read, "type"));
  dto.textSnippet = read.optionalString("textSnippet");
  dto.senderName = read.optionalString("senderName");
  dto.deleted = read.booleanOr("deleted", false);
  return dto;
}

Json MessageReplyDto::toJson() const {
  Json json{{"id", id.toStdString()}};
  putIfSet(json, "seq", seq);
  // Writes the enum's word, not the one that was read: an unrecognised "POLL" is held as unknown
  // and goes out as "UNKNOWN".
  json["type"] = wireNameOf(type).toStdString();
  putIfSet(json, "textSnippet", textSnippet);
  putIfSet(json, "senderName", senderName);
  json["deleted"] = deleted;
  return json;
}

MessageStickerDto MessageStickerDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  MessageStickerDto dto;
  dto.id = read.string("id");
  dto.setId = read.string("setId");
  dto.emoji = read.optionalString("emoji");
  dto.width = read.optionalInteger("width");
  dto.height = read.optionalInteger("height");
  dto.url = read.optionalString("url");
  // A time that cannot be read leaves this empty instead of failing the sticker, so url may be set
  // while expiresAt is not.
  dto.expiresAt = lenientTime(read, "expiresAt");
  return dto;
}

Json MessageStickerDto::toJson() const {
  Json json{{"id", id.toStdString()}, {"setId", setId.toStdString()}};
  putIfSet(json, "emoji", emoji);
  putIfSet(json, "width", width);
  putIfSet(json, "height", height);
  putIfSet(json, "url", url);
  putIfSet(json, "expiresAt", expiresAt);
  return json;
}

LocationDto LocationDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  LocationDto dto;
  // Both coordinates are required. A missing one raises instead of keeping the default 0, which
  // would otherwise pass for a real position on the equator or the prime meridian.
  dto.latitude = read.real("latitude");
  dto.longitude = read.real("longitude");
  dto.accuracyMeters = read.optionalReal("accuracyMeters");
  return dto;
}

Json LocationDto::toJson() const {
  Json json{{"latitude", latitude}, {"longitude", longitude}};
  putIfSet(json, "accuracyMeters", accuracyMeters);
  return json;
}

ForwardedFromDto ForwardedFromDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  auto id = read.string("id");
  return ForwardedFromDto{std::move(id), read.stringOr("name", {})};
}

Json ForwardedFromDto::toJson() const { return Json{{"id", id.toStdString()}, {"name", name.toStdString()}}; }

ReactionSummaryDto ReactionSummaryDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  ReactionSummaryDto dto;
  dto.emoji = read.string("emoji");
  dto.count = read.integerOr("count", 0);
  dto.reactedByMe = read.booleanOr("reactedByMe", false);
  return dto;
}

Json ReactionSummaryDto::toJson() const {
  return Json{{"emoji", emoji.toStdString()}, {"count", count}, {"reactedByMe", reactedByMe}};
}

MentionDto MentionDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  MentionDto dto;
  // All three fields are strict, because a default offset or length of 0 would look like a real
  // but wrong span.
  dto.userId = read.string("userId");
  dto.offset = read.integer("offset");
  dto.length = read.integer("length");
  return dto;
}

Json MentionDto::toJson() const {
  return Json{{"userId", userId.toStdString()}, {"offset", offset}, {"length", length}};
}

QString MessageResponseDto::toString() const {
  // One arg call fills all four places in a single pass, so an id that happens to contain "%3" is
  // left as it is. The talvio:: prefix is needed because the member toString hides the free
  // function.
  return QStringLiteral("MessageResponseDto(id: %1, chatId: %2, seq: %3, type: %4)")
      .arg(id, chatId.value_or(QStringLiteral("null")), seq ? QString::number(*seq) : QStringLiteral("null"),
           talvio::toString(type));
}

// Hashes the dumped text of toJson, so each call serialises the whole message, nested records
// included. A new field counts in the hash only once toJson writes it.
std::size_t MessageResponseDto::hash() const { return std::hash<std::string>{}(toJson().dump()); }

MessageResponseDto MessageResponseDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  MessageResponseDto dto;
  // The one key that has to be present: {"id":"m1"} reads as a message of unknown type with empty
  // lists, false flags and the optionals unset.
  dto.id = read.string("id");
  dto.chatId = read.optionalString("chatId");
  dto.seq = read.optionalInteger("seq");
  dto.type = messageTypeDtoFromJson(lenient_detail::rawOrNull(read, "type"));
  dto.text = read.optionalString("text");
  dto.sender = lenientObject<MessageSenderDto>(read, "sender");
  dto.replyTo = lenientObject<MessageReplyDto>(read, "replyTo");
  dto.media = lenientList<MediaResponseDto>(read, "media");
  dto.sticker = lenientObject<MessageStickerDto>(read, "sticker");
  dto.reactions = lenientList<ReactionSummaryDto>(read, "reactions");
  dto.mentions = lenientList<MentionDto>(read, "mentions");
  dto.location = lenientObject<LocationDto>(read, "location");
  dto.forwarded = read.booleanOr("forwarded", false);
  dto.forwardedFrom = lenientObject<ForwardedFromDto>(read, "forwardedFrom");
  // A string, a list or a null here leaves systemEvent unset, so toJson can write the held value
  // back without checking its kind.
  if (const Json* event = read.find("systemEvent"); event && event->is_object()) dto.systemEvent.emplace(*event);
  dto.editedAt = lenientTime(read, "editedAt");
  // deletedAt and deleted are read independently; neither is derived from the other, so one can be
  // set without the other.
  dto.deletedAt = lenientTime(read, "deletedAt");
  dto.deleted = read.booleanOr("deleted", false);
  dto.createdAt = lenientTime(read, "createdAt");
  dto.updatedAt = lenientTime(read, "updatedAt");
  // Unlike type, a missing status stays unset, while a present word that is not recognised becomes
  // unknown. Callers can tell the two apart.
  if (const Json* status = read.find("status")) dto.status = messageStatusDtoFromJson(*status);
  dto.played = read.optionalBoolean("played");
  return dto;
}

Json MessageResponseDto::toJson() const {
  Json json{{"id", id.toStdString()}};
  putIfSet(json, "chatId", chatId);
  putIfSet(json, "seq", seq);
  json["type"] = wireNameOf(type).toStdString();
  putIfSet(json, "text", text);
  putObject(json, "sender", sender);
  putObject(json, "replyTo", replyTo);
  // The three list keys are assigned even when the lists are empty, unlike the optional fields
  // around them.
  json["media"] = MediaResponseDtoListConverter::toJson(media);
  putObject(json, "sticker", sticker);
  json["reactions"] = ReactionSummaryDtoListConverter::toJson(reactions);
  json["mentions"] = MentionDtoListConverter::toJson(mentions);
  putObject(json, "location", location);
  json["forwarded"] = forwarded;
  putObject(json, "forwardedFrom", forwardedFrom);
  if (systemEvent) json["systemEvent"] = systemEvent->json();
  putIfSet(json, "editedAt", editedAt);
  putIfSet(json, "deletedAt", deletedAt);
  json["deleted"] = deleted;
  putIfSet(json, "createdAt", createdAt);
  putIfSet(json, "updatedAt", updatedAt);
  // Guarded so that an unset status is not written as "unknown", which would read back as a
  // different value.
  if (status) json["status"] = wireNameOf(*status).toStdString();
  putIfSet(json, "played", played);
  return json;
}

}  // namespace talvio
