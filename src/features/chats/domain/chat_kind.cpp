/*
 * Writes a chat's kind to JSON and reads it back, with "type" telling the two variants apart.
 * fromJson looks at the tag first and then reads only that variant's keys, so a key belonging to
 * the other kind is ignored.
 */
#include "features/chats/domain/chat_kind.h"

#include "core/utils/json/json_writer.h"
#include "core/utils/json/strict_json.h"
#include "features/messages/domain/system_event.h"

#include <nlohmann/json.hpp>

namespace talvio {

QString ChatKind::toString() const {
  return is<DirectChatKind>() ? QStringLiteral("ChatKind.direct()") : QStringLiteral("ChatKind.group()");
}

Json ChatKind::toJson() const {
  using json_writer::putIfSet;
  Json json = Json::object();
  if (const auto* direct = as<DirectChatKind>()) {
    json["peerId"] = direct->peerId.toStdString();
    json["peerName"] = direct->peerName.toStdString();
    putIfSet(json, "peerAvatarUrl", direct->peerAvatarUrl);
    json["type"] = "direct";
    return json;
  }
  // Not direct, so it must be a group. With a third alternative in the variant this std::get would
  // throw std::bad_variant_access.
  const auto& group = std::get<GroupChatKind>(variant_);
  json["title"] = group.title.toStdString();
  json["memberCount"] = group.memberCount;
  json["myRole"] = group.myRole.name().toStdString();
  putIfSet(json, "photoUrl", group.photoUrl);
  json["onlyAdminsCanAddMembers"] = group.onlyAdminsCanAddMembers;
  json["onlyAdminsCanPin"] = group.onlyAdminsCanPin;
  json["type"] = "group";
  return json;
}

ChatKind ChatKind::fromJson(const Json& json) {
  const StrictJson read(json, "ChatKind");
  const Json* type = read.find("type");
  // A "type" that is absent or not a string becomes an empty tag, which matches neither branch and
  // ends in the throw below.
  const QString tag = type && type->is_string() ? QString::fromStdString(type->get<std::string>()) : QString();
  if (tag == QLatin1String("direct")) {
    DirectChatKind direct;
    direct.peerId = read.string("peerId");
    direct.peerName = read.string("peerName");
    direct.peerAvatarUrl = read.optionalString("peerAvatarUrl");
    return direct;
  }
  if (tag == QLatin1String("group")) {
    GroupChatKind group;
    group.title = read.string("title");
    group.memberCount = read.integer("memberCount");
    const auto role = GroupRole::tryParse(read.stringOr("myRole", {}));
    // A role that does not parse fails the read instead of quietly making the user a plain member.
    if (!role) read.fail("myRole", QStringLiteral("unknown role"));
    group.myRole = *role;
    group.photoUrl = read.optionalString("photoUrl");
    // These fallbacks repeat the defaults of GroupChatKind; change them together.
    group.onlyAdminsCanAddMembers = read.booleanOr("onlyAdminsCanAddMembers", true);
    group.onlyAdminsCanPin = read.booleanOr("onlyAdminsCanPin", false);
    return group;
  }
  throwInvalidUnionType("ChatKind", json);
}

}  // namespace talvio
