/*
 * Reads and writes the chat list answer, from the page down to the photo, peer and last message
 * nested in each item. Parsing starts at ChatListResponseDto, whose data goes through lenientList
 * into items, and each item takes its nested records through lenientObject. Writing runs the same
 * tree in reverse through the converter aliases from the header. Ids are required, while other
 * keys fall back to a default, to unknown or to an unset optional.
 */
#include "features/chats/data/api/dto/chat_list_dto.h"

#include "core/utils/json/json_writer.h"
#include "core/utils/json/strict_json.h"

#include <nlohmann/json.hpp>

namespace talvio {

using json_writer::putIfSet;

ChatListPhotoDto ChatListPhotoDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  ChatListPhotoDto dto;
  dto.mediaId = read.optionalString("mediaId");
  dto.url = read.optionalString("url");
  dto.expiresAt = lenientTime(read, "expiresAt");
  return dto;
}

Json ChatListPhotoDto::toJson() const {
  // Starts from an explicit object because a default Json is null: with all three fields unset
  // this still returns {} and not null.
  Json json = Json::object();
  putIfSet(json, "mediaId", mediaId);
  putIfSet(json, "url", url);
  putIfSet(json, "expiresAt", expiresAt);
  return json;
}

ChatListPeerDto ChatListPeerDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  ChatListPeerDto dto;
  // The id is the one key a peer must have, and a missing one raises. A missing name only leaves
  // an empty string.
  dto.id = read.string("id");
  dto.name = read.stringOr("name", {});
  dto.username = read.optionalString("username");
  dto.avatar = read.optionalString("avatar");
  dto.isOnline = read.booleanOr("isOnline", false);
  dto.lastSeenAt = lenientTime(read, "lastSeenAt");
  return dto;
}

Json ChatListPeerDto::toJson() const {
  Json json{{"id", id.toStdString()}, {"name", name.toStdString()}};
  putIfSet(json, "username", username);
  putIfSet(json, "avatar", avatar);
  json["isOnline"] = isOnline;
  putIfSet(json, "lastSeenAt", lastSeenAt);
  return json;
}

ChatListLastMessageDto ChatListLastMessageDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  ChatListLastMessageDto dto;
  dto.id = read.string("id");
  dto.seq = read.optionalInteger("seq");
  // A missing type reaches the enum reader through rawOrNull instead of raising, so a last message
  // without one is still read.
  dto.type = messageTypeDtoFromJson(lenient_detail::rawOrNull(read, "type"));
  dto.text = read.optionalString("text");
  dto.senderId = read.optionalString("senderId");
  dto.senderName = read.optionalString("senderName");
  dto.createdAt = lenientTime(read, "createdAt");
  dto.deleted = read.booleanOr("deleted", false);
  // The status is looked up first so that "no status given" stays an unset optional, apart from
  // whatever value the enum reader gives for a word it was handed. toJson keeps the difference by
  // writing the key only when it is set.
  if (const Json* status = read.find("status")) dto.status = messageStatusDtoFromJson(*status);
  return dto;
}

Json ChatListLastMessageDto::toJson() const {
  Json json{{"id", id.toStdString()}};
  putIfSet(json, "seq", seq);
  json["type"] = wireNameOf(type).toStdString();
  putIfSet(json, "text", text);
  putIfSet(json, "senderId", senderId);
  putIfSet(json, "senderName", senderName);
  putIfSet(json, "createdAt", createdAt);
  json["deleted"] = deleted;
  if (status) json["status"] = wireNameOf(*status).toStdString();
  return json;
}

ChatListItemDto ChatListItemDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  ChatListItemDto dto;
  dto.id = read.string("id");
  dto.type = chatTypeDtoFromJson(lenient_detail::rawOrNull(read, "type"));
  dto.title = read.optionalString("title");
  dto.photo = lenientObject<ChatListPhotoDto>(read, "photo");
  dto.peer = lenientObject<ChatListPeerDto>(read, "peer");
  dto.lastMessage = lenientObject<ChatListLastMessageDto>(read, "lastMessage");
  dto.unreadCount = read.integerOr("unreadCount", 0);
  dto.unreadMentionCount = read.integerOr("unreadMentionCount", 0);
  // Stays unset when the key isn't found, where ChatMemberDto would fall back to member.
  if (const Json* role = read.find("role")) dto.role = chatRoleDtoFromJson(*role);
  dto.pinsUpdatedAt = lenientTime(read, "pinsUpdatedAt");
  dto.muted = read.booleanOr("muted", false);
  // muted and mutedUntil are carried over separately. Neither is derived from the other or checked
  // against a clock, so they can disagree if the answer does.
  dto.mutedUntil = lenientTime(read, "mutedUntil");
  dto.pinned = read.booleanOr("pinned", false);
  dto.archived = read.booleanOr("archived", false);
  return dto;
}

Json ChatListItemDto::toJson() const {
  Json json{{"id", id.toStdString()}, {"type", wireNameOf(type).toStdString()}};
  putIfSet(json, "title", title);
  // The nested optionals are turned into JSON by their converters first, and putIfSet then decides
  // whether the key is written.
  putIfSet(json, "photo", ChatListPhotoDtoConverter::toJson(photo));
  putIfSet(json, "peer", ChatListPeerDtoConverter::toJson(peer));
  putIfSet(json, "lastMessage", ChatListLastMessageDtoConverter::toJson(lastMessage));
  json["unreadCount"] = unreadCount;
  json["unreadMentionCount"] = unreadMentionCount;
  if (role) json["role"] = wireNameOf(*role).toStdString();
  putIfSet(json, "pinsUpdatedAt", pinsUpdatedAt);
  json["muted"] = muted;
  putIfSet(json, "mutedUntil", mutedUntil);
  json["pinned"] = pinned;
  json["archived"] = archived;
  return json;
}

ChatListResponseDto ChatListResponseDto::fromJson(const Json& json) {
  const StrictJson read(json, kTypeName);
  ChatListResponseDto dto;
  dto.data = lenientList<ChatListItemDto>(read, "data");
  // An absent cursor stays unset rather than becoming an empty string, and toJson omits the key
  // again.
  dto.nextCursor = read.optionalString("nextCursor");
  return dto;
}

Json ChatListResponseDto::toJson() const {
  Json json{{"data", ChatListItemDtoListConverter::toJson(data)}};
  putIfSet(json, "nextCursor", nextCursor);
  return json;
}

}  // namespace talvio
