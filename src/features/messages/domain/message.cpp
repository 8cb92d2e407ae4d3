/*
 * Makes changed copies of messages and converts messages, with their quotes and reactions, to and
 * from JSON. The Message methods that change a field work on a copy through the with() helper and
 * leave the original as it was. Message::fromJson() reads the keys that toJson() writes and is
 * strict about its fields, except for reactions, where ReactionsConverter skips bad entries.
 * hash() is built on toJson(), so a change to the JSON also changes the hashes.
 */
#include "features/messages/domain/message.h"

#include "core/utils/json/iso_time.h"
#include "core/utils/json/strict_json.h"

#include <nlohmann/json.hpp>

namespace talvio {

namespace {

// An unknown status name fails the whole message instead of falling back to some default. The
// dereference relies on fail() not returning.
MessageStatus readStatus(const StrictJson& read) {
  const auto status = messageStatusFromName(read.string("status"));
  if (!status) read.fail("status", QStringLiteral("unknown message status"));
  return *status;
}

// A missing list gives an empty set, but a single entry that is not a string fails the read.
// Repeated ids collapse into one.
std::set<QString> readMentions(const StrictJson& read) {
  std::set<QString> mentions;
  const Json* list = read.optionalArray("mentions");
  if (!list) return mentions;
  for (const auto& id : *list) {
    if (!id.is_string()) read.fail("mentions", QStringLiteral("expected strings"));
    mentions.insert(QString::fromStdString(id.get<std::string>()));
  }
  return mentions;
}

// The set iterates in sorted order, so equal mentions give the same JSON, which Message::hash()
// needs.
Json mentionsJson(const std::set<QString>& mentions) {
  Json list = Json::array();
  for (const auto& id : mentions) list.push_back(id.toStdString());
  return list;
}

// The object is taken by value, so change() acts on a copy and the caller's message stays
// untouched.
template <class T>
T with(T copy, auto change) {
  change(copy);
  return copy;
}

}  // namespace

Json QuotedMessage::toJson() const {
  return Json{{"messageId", messageId.toStdString()}, {"sender", sender.toJson()}, {"content", content.toJson()}};
}

QuotedMessage QuotedMessage::fromJson(const Json& json) {
  const StrictJson read(json, "QuotedMessage");
  auto messageId = read.string("messageId");
  auto sender = read.nested("sender", PersonRef::fromJson);
  return QuotedMessage{std::move(messageId), std::move(sender), read.nested("content", MessageContent::fromJson)};
}

Json MessageReaction::toJson() const { return Json{{"emoji", emoji.toStdString()}, {"count", count}, {"mine", mine}}; }

Message Message::withStatus(MessageStatus value) const {
  return with(*this, [&](Message& m) { m.status = value; });
}
Message Message::withContent(MessageContent value) const {
  return with(*this, [&](Message& m) { m.content = std::move(value); });
}
Message Message::withId(std::optional<QString> value) const {
  return with(*this, [&](Message& m) { m.id = std::move(value); });
}
Message Message::withSeq(std::optional<qint64> value) const {
  return with(*this, [&](Message& m) { m.seq = value; });
}
Message Message::withSentAt(QDateTime value) const {
  return with(*this, [&](Message& m) { m.sentAt = std::move(value); });
}
Message Message::withEditedAt(std::optional<QDateTime> value) const {
  return with(*this, [&](Message& m) { m.editedAt = std::move(value); });
}
Message Message::withReactions(QList<MessageReaction> value) const {
  return with(*this, [&](Message& m) { m.reactions = std::move(value); });
}

QString Message::toString() const {
  // All six values go into one arg() call, which replaces the markers in a single pass; a "%1"
  // inside the content is therefore left as it is.
  return QStringLiteral("Message(clientId: %1, chatId: %2, id: %3, seq: %4, status: %5, content: %6)")
      .arg(clientId, chatId, id.value_or(QStringLiteral("null")), seq ? QString::number(*seq) : QStringLiteral("null"),
           talvio::toString(status), content.toString());
}

Json Message::toJson() const {
  Json json{{"clientId", clientId.toStdString()},     {"chatId", chatId.toStdString()},
            {"senderId", senderId.toStdString()},     {"sentAt", formatIsoInstant(sentAt).toStdString()},
            {"status", nameOf(status).toStdString()}, {"content", content.toJson()}};
  // The optional fields appear only when set, while mentions and reactions are written even when
  // empty.
  if (id) json["id"] = id->toStdString();
  if (seq) json["seq"] = *seq;
  if (editedAt) json["editedAt"] = formatIsoInstant(*editedAt).toStdString();
  if (updatedAt) json["updatedAt"] = formatIsoInstant(*updatedAt).toStdString();
  if (replyTo) json["replyTo"] = replyTo->toJson();
  if (forwardedFrom) json["forwardedFrom"] = forwardedFrom->toJson();
  json["mentions"] = mentionsJson(mentions);
  json["reactions"] = ReactionsConverter::toJson(reactions);
  return json;
}

Message Message::fromJson(const Json& json) {
  const StrictJson read(json, "Message");
  Message message;
  message.clientId = read.string("clientId");
  message.chatId = read.string("chatId");
  message.senderId = read.string("senderId");
  message.sentAt = read.time("sentAt");
  message.status = readStatus(read);
  message.content = read.nested("content", MessageContent::fromJson);
  message.id = read.optionalString("id");
  message.seq = read.optionalInteger("seq");
  message.editedAt = read.optionalTime("editedAt");
  message.updatedAt = read.optionalTime("updatedAt");
  if (const Json* reply = read.optionalObject("replyTo")) message.replyTo = QuotedMessage::fromJson(*reply);
  if (const Json* from = read.optionalObject("forwardedFrom")) message.forwardedFrom = PersonRef::fromJson(*from);
  message.mentions = readMentions(read);
  // find() is used because the converter itself decides by the value's type: an array is the
  // current form and an object the legacy one.
  if (const Json* reactions = read.find("reactions")) message.reactions = ReactionsConverter::fromJson(*reactions);
  return message;
}

// Serialises the whole message on each call, so the cost grows with its size. A field that
// toJson() leaves out does not affect the hash.
std::size_t Message::hash() const { return std::hash<std::string>{}(toJson().dump()); }

// True only when both times are known and the incoming one is strictly earlier. With a time
// missing or both equal, the incoming message does not count as older.
bool isOlderVersion(const Message& incoming, const Message& stored) {
  return incoming.updatedAt && stored.updatedAt && *incoming.updatedAt < *stored.updatedAt;
}

QString clientIdForServerMessage(const QString& serverId) { return QStringLiteral("srv-") + serverId; }

// A cursor needs the server's id, so a message without one gives none; seq is passed on even when
// unset.
std::optional<MessageCursor> MessageCursor::before(const Message& message) {
  if (!message.id) return std::nullopt;
  return MessageCursor{*message.id, message.seq};
}

Json MessageReactor::toJson() const { return Json{{"person", person.toJson()}, {"emoji", emoji.toStdString()}}; }

namespace ReactionsConverter {

// Entries that cannot be used are skipped rather than failing the message, and a value that is
// neither array nor object gives an empty list.
QList<MessageReaction> fromJson(const Json& json) {
  QList<MessageReaction> reactions;
  if (json.is_array()) {
    for (const auto& item : json) {
      if (!item.is_object()) continue;
      const auto emoji = item.find("emoji");
      const auto count = item.find("count");
      if (emoji == item.end() || !emoji->is_string() || emoji->get_ref<const std::string&>().empty()) continue;
      // The count is compared as a double, so 0.5 is dropped, as are zero and negative counts,
      // before the value is converted to an integer.
      if (count == item.end() || !count->is_number() || count->get<double>() < 1) continue;
      const auto mine = item.find("mine");
      // A missing or non-boolean "mine" counts as false.
      reactions.append(MessageReaction{QString::fromStdString(emoji->get<std::string>()), *truncatedInteger(*count),
                                       mine != item.end() && mine->is_boolean() && mine->get<bool>()});
    }
  } else if (json.is_object()) {
    // The legacy form: each emoji mapped to the list of those who reacted.
    for (const auto& [emoji, reactors] : json.items()) {
      // An emoji mapped to ["u1", "u2"] gives a count of 2, and an empty list gives no reaction.
      // mine is false here because the user's own id is not passed in to look for.
      if (!reactors.is_array() || reactors.empty()) continue;
      reactions.append(MessageReaction{QString::fromStdString(emoji), static_cast<qint64>(reactors.size()), false});
    }
  }
  return reactions;
}

// Writes the array form only, so reactions read from the legacy form change to it once the message
// is written again.
Json toJson(const QList<MessageReaction>& reactions) {
  Json list = Json::array();
  for (const auto& reaction : reactions) list.push_back(reaction.toJson());
  return list;
}

}  // namespace ReactionsConverter

}  // namespace talvio
