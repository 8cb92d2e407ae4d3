/*
 * Compares, copies, prints and stores a chat value. A change goes through one of the with-methods,
 * which return an altered copy and leave the original as it was. toJson and fromJson are a pair: a
 * key renamed in one must be renamed in the other, and rows cached earlier still hold the old key.
 * The hash is built on toJson, so a field added there changes the hash as well.
 */
#include "features/chats/domain/chat.h"

#include "core/utils/json/iso_time.h"
#include "core/utils/json/strict_json.h"

#include <nlohmann/json.hpp>

namespace talvio {

QDateTime mutedForever() { return QDateTime(QDate(9999, 12, 31), QTime(0, 0), Qt::UTC); }

bool Chat::operator==(const Chat& other) const {
  return id == other.id && kind == other.kind && sameInstant(updatedAt, other.updatedAt) &&
         lastMessage == other.lastMessage && unreadCount == other.unreadCount && mentionCount == other.mentionCount &&
         isPinned == other.isPinned && sameInstant(mutedUntil, other.mutedUntil);
}

// A mute until 12:00 is over at 12:00 itself. mutedForever needs no case of its own, since it
// compares like any other end.
bool Chat::isMutedAt(const QDateTime& now) const { return mutedUntil && now < *mutedUntil; }

namespace {
// The chat comes in by value, so the change edits this copy and the caller's chat stays untouched.
template <class Change>
Chat changed(Chat copy, Change change) {
  change(copy);
  return copy;
}
}  // namespace

Chat Chat::withKind(ChatKind value) const {
  return changed(*this, [&](Chat& c) { c.kind = std::move(value); });
}
Chat Chat::withUpdatedAt(QDateTime value) const {
  return changed(*this, [&](Chat& c) { c.updatedAt = std::move(value); });
}
Chat Chat::withLastMessage(std::optional<MessagePreview> value) const {
  return changed(*this, [&](Chat& c) { c.lastMessage = std::move(value); });
}
Chat Chat::withUnreadCount(qint64 value) const {
  return changed(*this, [&](Chat& c) { c.unreadCount = value; });
}
Chat Chat::withMentionCount(qint64 value) const {
  return changed(*this, [&](Chat& c) { c.mentionCount = value; });
}
Chat Chat::withIsPinned(bool value) const {
  return changed(*this, [&](Chat& c) { c.isPinned = value; });
}
Chat Chat::withMutedUntil(std::optional<QDateTime> value) const {
  return changed(*this, [&](Chat& c) { c.mutedUntil = std::move(value); });
}

QString Chat::toString() const {
  return QStringLiteral("Chat(id: %1, kind: %2, updatedAt: %3, unreadCount: %4, mentionCount: %5, isPinned: %6)")
      .arg(id, kind.toString(), formatIsoInstant(updatedAt))
      .arg(unreadCount)
      .arg(mentionCount)
      .arg(isPinned ? QStringLiteral("true") : QStringLiteral("false"));
}

Json Chat::toJson() const {
  Json json{
      {"id", id.toStdString()}, {"kind", kind.toJson()}, {"updatedAt", formatIsoInstant(updatedAt).toStdString()}};
  if (lastMessage) json["lastMessage"] = lastMessage->toJson();
  json["unreadCount"] = unreadCount;
  json["mentionCount"] = mentionCount;
  json["isPinned"] = isPinned;
  if (mutedUntil) json["mutedUntil"] = formatIsoInstant(*mutedUntil).toStdString();
  return json;
}

Chat Chat::fromJson(const Json& json) {
  const StrictJson read(json, "Chat");
  Chat chat;
  chat.id = read.string("id");
  chat.kind = read.nested("kind", ChatKind::fromJson);
  chat.updatedAt = read.time("updatedAt");
  if (const Json* preview = read.optionalObject("lastMessage")) chat.lastMessage = MessagePreview::fromJson(*preview);
  // The counts and the pin may be absent: a row with just id, kind and updatedAt reads as 0
  // unread, 0 mentions and not pinned.
  chat.unreadCount = read.integerOr("unreadCount", 0);
  chat.mentionCount = read.integerOr("mentionCount", 0);
  chat.isPinned = read.booleanOr("isPinned", false);
  chat.mutedUntil = read.optionalTime("mutedUntil");
  return chat;
}

// Serialises the whole chat on each call, last message included, so hashing many chats costs as
// much as writing them out.
std::size_t Chat::hash() const { return std::hash<std::string>{}(toJson().dump()); }

}  // namespace talvio
