#pragma once

#include "core/utils/json/json.h"
#include "features/messages/domain/message_content.h"
#include "features/messages/domain/message_status.h"
#include "features/people/domain/person_ref.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <optional>
#include <set>

namespace talvio {

// The message a reply quotes, as shown above the reply.
struct QuotedMessage {
  // The quoted message's server id.
  QString messageId;
  PersonRef sender;
  MessageContent content;

  bool operator==(const QuotedMessage&) const = default;
  // {"messageId", "sender", "content"}.
  Json toJson() const;
  static QuotedMessage fromJson(const Json& json);
};

// One emoji's reactions on a message.
struct MessageReaction {
  QString emoji;
  // At least 1.
  qint64 count = 1;
  // The signed-in user reacted with this emoji.
  bool mine = false;

  bool operator==(const MessageReaction&) const = default;
  Json toJson() const;
};

// A chat message as the app keeps it. Its JSON is the payload of a cached
// message row and lives inside stored pins.
struct Message {
  // On this device: the ClientMessageId made when it was sent, or
  // clientIdForServerMessage of the server id for a message first seen from
  // the backend. The local store keys messages by it.
  QString clientId;
  QString chatId;
  // Empty on a provisional message.
  QString senderId;
  // UTC.
  QDateTime sentAt;
  MessageStatus status = MessageStatus::sending;
  MessageContent content = TextContent{};
  // The server id, once the backend has accepted the message.
  std::optional<QString> id;
  // The number in the chat's sequence (the first message is 1).
  std::optional<qint64> seq;
  std::optional<QDateTime> editedAt;
  // The server's time of its latest change (an edit, a reaction): a copy
  // with an older one is a version from before that change.
  std::optional<QDateTime> updatedAt;
  std::optional<QuotedMessage> replyTo;
  std::optional<PersonRef> forwardedFrom;
  // User ids mentioned in the text.
  std::set<QString> mentions;
  // One per emoji, in the order received.
  QList<MessageReaction> reactions;

  bool operator==(const Message&) const = default;

  Message withStatus(MessageStatus value) const;
  Message withContent(MessageContent value) const;
  Message withId(std::optional<QString> value) const;
  Message withSeq(std::optional<qint64> value) const;
  Message withSentAt(QDateTime value) const;
  Message withEditedAt(std::optional<QDateTime> value) const;
  Message withReactions(QList<MessageReaction> value) const;

  // "Message(clientId: …, chatId: …, id: …, seq: …, status: MessageStatus.sent,
  // content: MessageContent.text())": never the content itself.
  QString toString() const;

  // "clientId", "chatId", "senderId", "sentAt", "status", "content", then "id",
  // "seq", "editedAt", "updatedAt", "replyTo", "forwardedFrom" only when set, "mentions",
  // "reactions".
  Json toJson() const;
  // Strict, except that a missing "mentions" reads as empty and "reactions" is
  // read leniently (also in its legacy object form). Raises JsonFieldError.
  static Message fromJson(const Json& json);

  std::size_t hash() const;
};

// Whether `incoming` is a version of the message older than `stored`: both
// carry the server's time of their latest change and the incoming one is earlier.
bool isOlderVersion(const Message& incoming, const Message& stored);

// "srv-" followed by the server id: the client id of a message first seen from
// the backend, so the same server message always gets the same one.
QString clientIdForServerMessage(const QString& serverId);

// Where an older page of a thread starts.
struct MessageCursor {
  QString id;
  std::optional<qint64> seq;

  bool operator==(const MessageCursor&) const = default;
  // The cursor for messages older than `message`; none without a server id.
  static std::optional<MessageCursor> before(const Message& message);
};

// One person's reaction, for the who-reacted list.
struct MessageReactor {
  PersonRef person;
  QString emoji;

  bool operator==(const MessageReactor&) const = default;
  // {"person", "emoji"}.
  Json toJson() const;
};

// The "reactions" value of a stored message: the array form, or the legacy
// object that maps each emoji to those who reacted; anything unreadable is dropped.
namespace ReactionsConverter {
QList<MessageReaction> fromJson(const Json& json);
Json toJson(const QList<MessageReaction>& reactions);
}  // namespace ReactionsConverter

}  // namespace talvio

template <>
struct std::hash<talvio::Message> {
  std::size_t operator()(const talvio::Message& message) const noexcept { return message.hash(); }
};
