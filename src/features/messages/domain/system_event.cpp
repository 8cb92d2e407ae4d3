/*
 * Converts group events to tagged JSON and back. Writing visits the variant for its keys and looks
 * up the tag by the variant's index; reading compares the tag and builds the matching struct. A
 * new event therefore needs an entry in both name tables, a writer overload and a branch in
 * fromJson.
 */
#include "features/messages/domain/system_event.h"

#include "core/utils/json/json_errors.h"
#include "core/utils/json/strict_json.h"

#include <nlohmann/json.hpp>

namespace talvio {

namespace {

// Indexed by variant_.index(), so the order must follow SystemEvent::Variant. RoleChangedEvent,
// for instance, is alternative 6 and entry 6 is "role_changed".
constexpr std::array<const char*, 9> kSystemEventTags{"group_created", "members_added",  "member_removed",
                                           "member_left",   "group_renamed",  "group_photo_changed",
                                           "role_changed",  "message_pinned", "other"};
// Same order as the tags; toString() uses these names, the JSON does not.
constexpr std::array<const char*, 9> kSystemEventVariantNames{"groupCreated", "membersAdded",  "memberRemoved",
                                                   "memberLeft",   "groupRenamed",  "groupPhotoChanged",
                                                   "roleChanged",  "messagePinned", "other"};

PersonRef person(const StrictJson& read, const char* key) { return read.nested(key, PersonRef::fromJson); }

// An empty array gives an empty list; an unreadable person fails the whole event.
QList<PersonRef> people(const StrictJson& read, const char* key) {
  QList<PersonRef> result;
  for (const auto& item : read.array(key)) result.append(PersonRef::fromJson(item));
  return result;
}

Json peopleJson(const QList<PersonRef>& people) {
  Json list = Json::array();
  for (const auto& ref : people) list.push_back(ref.toJson());
  return list;
}

// std::visit needs an overload for each alternative, so an event without one does not compile. The
// keys go into the caller's object through the reference, which must outlive the visit.
struct EventWriter {
  Json& json;
  void operator()(const GroupCreatedEvent& e) const {
    json["by"] = e.by.toJson();
    json["title"] = e.title.toStdString();
    json["byAdministrator"] = e.byAdministrator;
  }
  void operator()(const MembersAddedEvent& e) const {
    json["by"] = e.by.toJson();
    json["members"] = peopleJson(e.members);
    json["byAdministrator"] = e.byAdministrator;
  }
  void operator()(const MemberRemovedEvent& e) const {
    json["by"] = e.by.toJson();
    json["member"] = e.member.toJson();
    json["byAdministrator"] = e.byAdministrator;
  }
  void operator()(const MemberLeftEvent& e) const { json["member"] = e.member.toJson(); }
  void operator()(const GroupRenamedEvent& e) const {
    json["by"] = e.by.toJson();
    json["title"] = e.title.toStdString();
    json["byAdministrator"] = e.byAdministrator;
  }
  void operator()(const GroupPhotoChangedEvent& e) const { json["by"] = e.by.toJson(); }
  void operator()(const RoleChangedEvent& e) const {
    json["by"] = e.by.toJson();
    json["member"] = e.member.toJson();
    json["role"] = e.role.name().toStdString();
    json["byAdministrator"] = e.byAdministrator;
    json["automatic"] = e.automatic;
  }
  void operator()(const MessagePinnedEvent& e) const {
    json["by"] = e.by.toJson();
    // An unset id is left out instead of written as null.
    if (e.messageId) json["messageId"] = e.messageId->toStdString();
  }
  void operator()(const OtherSystemEvent& e) const {
    if (e.text) json["text"] = e.text->toStdString();
  }
};

}  // namespace

// Names the offending tag in the error. A missing or null "type", or a value that is not an
// object, shows as null; a tag of another type shows as its JSON text, so 7 gives: Invalid union
// type "7"!
void throwInvalidUnionType(const char* unionName, const Json& json) {
  QString tag = QStringLiteral("null");
  if (json.is_object()) {
    const auto it = json.find("type");
    if (it != json.end() && !it->is_null()) {
      tag = it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
    }
  }
  throw JsonFieldError(QString::fromLatin1(unionName), QStringLiteral("type"),
                       QStringLiteral("Invalid union type \"%1\"!").arg(tag));
}

QString SystemEvent::tag() const { return QString::fromLatin1(kSystemEventTags[variant_.index()]); }

QString SystemEvent::toString() const {
  return QStringLiteral("SystemEvent.%1()").arg(QString::fromLatin1(kSystemEventVariantNames[variant_.index()]));
}

Json SystemEvent::toJson() const {
  Json json = Json::object();
  std::visit(EventWriter{json}, variant_);
  json["type"] = tag().toStdString();
  return json;
}

SystemEvent SystemEvent::fromJson(const Json& json) {
  const StrictJson read(json, "SystemEvent");
  // A tag that is not a string becomes empty, matches no branch and reaches throwInvalidUnionType,
  // which reports the raw value. Reading it directly as a string would raise a different error.
  const auto tag = read.find("type") && read.find("type")->is_string() ? read.string("type") : QString();
  const auto byAdministrator = [&read] { return read.booleanOr("byAdministrator", false); };
  if (tag == QLatin1String("group_created")) {
    // Braced initialisers run left to right, so a bad "by" is reported before a bad "title".
    return GroupCreatedEvent{person(read, "by"), read.string("title"), byAdministrator()};
  }
  if (tag == QLatin1String("members_added")) {
    return MembersAddedEvent{person(read, "by"), people(read, "members"), byAdministrator()};
  }
  if (tag == QLatin1String("member_removed")) {
    return MemberRemovedEvent{person(read, "by"), person(read, "member"), byAdministrator()};
  }
  if (tag == QLatin1String("member_left")) return MemberLeftEvent{person(read, "member")};
  if (tag == QLatin1String("group_renamed")) {
    return GroupRenamedEvent{person(read, "by"), read.string("title"), byAdministrator()};
  }
  if (tag == QLatin1String("group_photo_changed")) return GroupPhotoChangedEvent{person(read, "by")};
  if (tag == QLatin1String("role_changed")) {
    // The role and both flags are placeholders, overwritten below before the event is returned.
    RoleChangedEvent event{person(read, "by"), person(read, "member"), GroupRole::member, false, false};
    const auto role = GroupRole::tryParse(read.string("role"));
    // An unknown role is an error and does not fall back to member. The next line dereferences the
    // role, so it relies on fail() not returning.
    if (!role) read.fail("role", QStringLiteral("unknown role"));
    event.role = *role;
    event.byAdministrator = byAdministrator();
    event.automatic = read.booleanOr("automatic", false);
    return event;
  }
  if (tag == QLatin1String("message_pinned")) {
    return MessagePinnedEvent{person(read, "by"), read.optionalString("messageId")};
  }
  // Only the literal tag "other" lands here; an unknown tag raises an error and is not folded into
  // this event.
  if (tag == QLatin1String("other")) return OtherSystemEvent{read.optionalString("text")};
  throwInvalidUnionType("SystemEvent", json);
}

// Equal events write the same JSON and so hash alike.
std::size_t SystemEvent::hash() const { return std::hash<std::string>{}(toJson().dump()); }

}  // namespace talvio
