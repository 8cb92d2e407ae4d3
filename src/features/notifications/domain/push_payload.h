#pragma once

#include "features/chats/application/chat_list_entry.h"
#include "features/chats/domain/chat.h"
#include "features/messages/domain/message.h"
#include "features/messages/domain/message_content.h"

#include <QDateTime>
#include <QString>

#include <deque>
#include <optional>
#include <set>
#include <variant>

namespace talvio {

// A new message from someone else, as the transport announces it.
struct PushNewMessage {
  QString chatId;
  // The server id, or "poll-<chat id>-<sent time in µs>" when found in the chat list.
  QString messageId;
  QString senderId;
  QDateTime sentAt;
  bool isGroup = false;
  bool mentionsMe = false;
  bool muted = false;
  std::optional<qint64> badge;
  std::optional<QString> chatTitle;
  std::optional<QString> senderName;
  MessageContent preview = TextContent{};
  bool operator==(const PushNewMessage&) const = default;
};

// A reaction by someone else to one of the user's messages.
struct PushReaction {
  QString chatId;
  QString messageId;
  QString reactorId;
  QString emoji;
  QDateTime reactedAt;
  bool isGroup = false;
  bool muted = false;
  std::optional<QString> chatTitle;
  std::optional<QString> reactorName;
  bool operator==(const PushReaction&) const = default;
};

enum class RemotePushKind { message, reaction, callMissed, accessRequest };

// A push from a phone push service; this build never makes one.
struct RemotePush {
  RemotePushKind kind = RemotePushKind::message;
  std::optional<QString> chatId;
  bool operator==(const RemotePush&) const = default;
};

using PushPayload = std::variant<PushNewMessage, PushReaction, RemotePush>;

// The JSON form: fields in order, optional ones left out, "type" last.
Json pushPayloadToJson(const PushPayload& payload);
// "PushPayload.message(chatId: …, …)". Diagnostics only: it holds message text.
QString pushPayloadToString(const PushPayload& payload);

// What the realtime feed contributes.
struct LiveMessage {
  Message message;
  std::optional<QString> senderName;
};
struct LiveReaction {
  QString chatId;
  QString messageId;
  QString reactorId;
  QString emoji;
  std::optional<QString> authorId;
  std::optional<QDateTime> reactedAt;
};
using LiveNotice = std::variant<LiveMessage, LiveReaction>;

// One chat as the previous chat list showed it.
struct Seen {
  qint64 unreadCount = 0;
  qint64 mentionCount = 0;
  std::optional<QDateTime> lastSentAt;
  std::optional<QString> lastSenderId;
  static Seen of(const Chat& chat);
};

// The keys announced lately, oldest dropped first past the capacity.
class Recent {
 public:
  static constexpr std::size_t capacity = 500;

  // A message's server id.
  bool addMessageId(const QString& id) { return add(QStringLiteral("m\x1f") + id); }
  // A message seen by chat, sender and time.
  bool addFingerprint(const QString& chatId, const QString& senderId, const QDateTime& sentAt);
  bool addReaction(const QString& messageId, const QString& reactorId, const QString& emoji,
                   const std::optional<QDateTime>& at);

 private:
  bool add(const QString& key);
  std::deque<QString> order_;
  std::set<QString> keys_;
};

// Microseconds since the Unix epoch.
qint64 microsOf(const QDateTime& time);

}  // namespace talvio
