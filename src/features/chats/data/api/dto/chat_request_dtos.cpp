/*
 * Builds the JSON bodies for creating and changing chats, groups, members and per-user settings.
 * The partial updates start from an empty object and add only the fields that are set, so a key
 * left out differs from one set to false. The static makers of UpdateChatSettingsDto fill a single
 * field each, and toJson then writes just that one.
 */
#include "features/chats/data/api/dto/chat_request_dtos.h"

#include "core/utils/json/iso_time.h"
#include "core/utils/json/json_writer.h"

#include <nlohmann/json.hpp>

namespace talvio {

namespace {

using json_writer::putIfSet;
using json_writer::stringList;

}  // namespace

Json CreatePrivateChatDto::toJson() const { return Json{{"userId", userId.toStdString()}}; }

Json CreateGroupDto::toJson() const {
  Json json{{"title", title.toStdString()}};
  json["memberIds"] = stringList(memberIds);
  return json;
}

Json UpdateGroupDto::toJson() const {
  // With nothing set the body is {}, since a default Json would be null instead.
  Json json = Json::object();
  putIfSet(json, "title", title);
  putIfSet(json, "onlyAdminsCanAddMembers", onlyAdminsCanAddMembers);
  putIfSet(json, "onlyAdminsCanPin", onlyAdminsCanPin);
  return json;
}

Json AddMembersDto::toJson() const {
  Json json = Json::object();
  json["userIds"] = stringList(userIds);
  return json;
}

Json UpdateMemberRoleDto::toJson() const { return Json{{"role", wireNameOf(role).toStdString()}}; }

UpdateChatSettingsDto UpdateChatSettingsDto::pin(bool pinned) {
  UpdateChatSettingsDto body;
  body.pinned = pinned;
  return body;
}

UpdateChatSettingsDto UpdateChatSettingsDto::mute(bool forever, const QDateTime& until) {
  UpdateChatSettingsDto body;
  if (forever) {
    body.muteForever = true;
  } else {
    body.mutedUntil = until.toUTC();
  }
  return body;
}

UpdateChatSettingsDto UpdateChatSettingsDto::unmute() {
  UpdateChatSettingsDto body;
  // Sent as an explicit false, giving {"muteForever": false}. Left unset, the body would be empty
  // and ask for no change.
  body.muteForever = false;
  return body;
}

bool UpdateChatSettingsDto::operator==(const UpdateChatSettingsDto& other) const {
  // Written by hand because mutedUntil is compared through sameInstant rather than with ==. A
  // field added to the struct must be added here as well.
  return sameInstant(mutedUntil, other.mutedUntil) && muteForever == other.muteForever && pinned == other.pinned;
}

Json UpdateChatSettingsDto::toJson() const {
  Json json = Json::object();
  putIfSet(json, "mutedUntil", mutedUntil);
  putIfSet(json, "muteForever", muteForever);
  putIfSet(json, "pinned", pinned);
  return json;
}

}  // namespace talvio
