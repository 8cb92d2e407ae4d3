#pragma once

#include "core/utils/reactive/stream.h"
#include "features/messages/domain/message_status.h"

#include <QString>

namespace talvio {

// A chat whose last message, or that message's status, changed between polls
// of the chat list.
struct LastMessageChange {
  QString chatId;
  qint64 seq = 0;
  MessageStatus status = MessageStatus::sent;
  bool operator==(const LastMessageChange&) const = default;
};

// What the chat list's polls tell the messages of chats whose pins or last
// message moved.
struct ChatListPollChanges {
  Stream<QString> pins;
  Stream<LastMessageChange> lastMessages;
};

}  // namespace talvio
