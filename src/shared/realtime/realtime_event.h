/*
 * Gives server events typed, comparable values. Each payload struct holds the fields of one event,
 * and RealtimeEvent wraps one of them in a variant, so a consumer picks its case with get<T>() or
 * visits value(). The wireName constants are the keys under which the parser registers its
 * readers, which ties a struct to its event name at compile time. The structs check nothing
 * themselves: the rules on ids, ranges and times are applied while parsing, so a value built by
 * hand can break them.
 */
#pragma once

#include "features/calls/data/api/dto/call_dto.h"
#include "features/chats/data/api/dto/chat_detail_dto.h"
#include "features/messages/data/api/dto/message_response_dto.h"
#include "features/stickers/domain/sticker_scope.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

namespace talvio {

// One reaction of a "message.reactions" event.
struct RealtimeReactionCount {
  QString emoji;
  qint64 count = 0;
  // "RealtimeReactionCount(<count>)"
  QString toString() const;
  bool operator==(const RealtimeReactionCount&) const = default;
};

// One pin of a "chat.pins" event.
struct RealtimePin {
  QString messageId;
  // The parser leaves this none for an absent, null or empty "pinnedById", so a present value is
  // never an empty string when it comes from the wire.
  std::optional<QString> pinnedById;
  std::optional<QDateTime> pinnedAt;
  // "RealtimePin()"
  QString toString() const { return QStringLiteral("RealtimePin()"); }
  bool operator==(const RealtimePin&) const = default;
};

// The message record of "message.new"; its chat id is checked to be non-empty.
struct MessageNewEvent {
  static constexpr const char* wireName = "message.new";
  MessageResponseDto message;
  QString chatId() const { return message.chatId.value_or(QString()); }
  bool operator==(const MessageNewEvent&) const = default;
};

// Passes the same parser checks as "message.new": the message id and the chat id must both hold
// more than blanks. In a value built by hand, chatId() turns a missing id into an empty string.
struct MessageUpdatedEvent {
  static constexpr const char* wireName = "message.updated";
  MessageResponseDto message;
  QString chatId() const { return message.chatId.value_or(QString()); }
  bool operator==(const MessageUpdatedEvent&) const = default;
};

struct MessageDeletedEvent {
  static constexpr const char* wireName = "message.deleted";
  QString chatId;
  QString messageId;
  // None when the payload has no "seq" or a null one; a negative or non-integer value makes the
  // whole event malformed instead.
  std::optional<qint64> seq;
  bool operator==(const MessageDeletedEvent&) const = default;
};

struct MessageReactionsEvent {
  static constexpr const char* wireName = "message.reactions";
  QString chatId;
  QString messageId;
  QList<RealtimeReactionCount> reactions;
  QString userId;
  std::optional<QString> emoji;
  std::optional<QDateTime> updatedAt;
  bool operator==(const MessageReactionsEvent&) const = default;
};

struct ChatReadEvent {
  static constexpr const char* wireName = "chat.read";
  QString chatId;
  QString userId;
  // Required on the wire, unlike unreadCount below, so a parsed event never shows this default for
  // a missing field.
  qint64 seq = 0;
  std::optional<qint64> unreadCount;
  bool operator==(const ChatReadEvent&) const = default;
};

struct ChatUpdatedEvent {
  static constexpr const char* wireName = "chat.updated";
  ChatDetailDto chat;
  bool operator==(const ChatUpdatedEvent&) const = default;
};

// Has the same shape as ChatUpdatedEvent but is its own type, because the variant alternative is
// what tells the two apart.
struct ChatAddedEvent {
  static constexpr const char* wireName = "chat.added";
  ChatDetailDto chat;
  bool operator==(const ChatAddedEvent&) const = default;
};

struct ChatSettingsEvent {
  static constexpr const char* wireName = "chat.settings";
  QString chatId;
  ChatSettingsDto settings;
  bool operator==(const ChatSettingsEvent&) const = default;
};

struct ChatRemovedEvent {
  static constexpr const char* wireName = "chat.removed";
  QString chatId;
  bool operator==(const ChatRemovedEvent&) const = default;
};

struct ChatPinsEvent {
  static constexpr const char* wireName = "chat.pins";
  QString chatId;
  QList<RealtimePin> pins;
  std::optional<QDateTime> pinsUpdatedAt;
  bool operator==(const ChatPinsEvent&) const = default;
};

struct TypingEvent {
  static constexpr const char* wireName = "typing";
  QString chatId;
  QString userId;
  bool isTyping = false;
  bool operator==(const TypingEvent&) const = default;
};

struct PresenceEvent {
  static constexpr const char* wireName = "presence";
  QString userId;
  bool isOnline = false;
  std::optional<QDateTime> lastSeenAt;
  bool operator==(const PresenceEvent&) const = default;
};

struct StickersChangedEvent {
  static constexpr const char* wireName = "stickers.changed";
  // The default only serves values built by hand; the parser sets the scope from the payload or
  // rejects the event.
  StickerScope scope = StickerScope::sets;
  bool operator==(const StickersChangedEvent&) const = default;
};

// "call.incoming", "call.accepted", "call.declined" and "call.ended".
struct CallRealtimeEvent {
  // One struct serves four wire names, so the name is kept as data and there is no wireName
  // constant; compare this field to tell an incoming call from an ended one.
  QString name;
  CallDto call;
  bool operator==(const CallRealtimeEvent&) const = default;
};

// The whole payload, read-only; compared by content.
struct PolicyUpdatedEvent {
  static constexpr const char* wireName = "policy.updated";
  std::shared_ptr<const nlohmann::json> payload;
  // A defaulted operator would compare the two shared pointers, so equal payloads in separate
  // allocations would count as different.
  bool operator==(const PolicyUpdatedEvent& other) const;
};

// A name the catalogue does not know; its payload is not read.
struct UnknownRealtimeEvent {
  QString name;
  bool operator==(const UnknownRealtimeEvent&) const = default;
};

// One typed server event. The text form is "RealtimeEvent(<name>)": no payload
// content ever reaches a log.
class RealtimeEvent {
 public:
  using Value =
      std::variant<MessageNewEvent, MessageUpdatedEvent, MessageDeletedEvent, MessageReactionsEvent, ChatReadEvent,
                   ChatUpdatedEvent, ChatAddedEvent, ChatSettingsEvent, ChatRemovedEvent, ChatPinsEvent, TypingEvent,
                   PresenceEvent, StickersChangedEvent, PolicyUpdatedEvent, CallRealtimeEvent, UnknownRealtimeEvent>;

  // Without the constraint, this template would match a non-const RealtimeEvent better than the
  // copy constructor does, and would try to store the event inside its own variant.
  template <typename T, typename = std::enable_if_t<std::is_constructible_v<Value, T&&>>>
  RealtimeEvent(T&& value) : value_(std::forward<T>(value)) {}

  // The wire name.
  QString name() const;
  const Value& value() const { return value_; }
  // Gives null when the event holds another alternative. The pointer refers into this event, so it
  // must not outlive it.
  template <typename T>
  const T* get() const {
    return std::get_if<T>(&value_);
  }

  QString toString() const { return QStringLiteral("RealtimeEvent(%1)").arg(name()); }
  bool operator==(const RealtimeEvent&) const = default;

 private:
  Value value_;
};

}  // namespace talvio
