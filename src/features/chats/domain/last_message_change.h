#pragma once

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

}  // namespace talvio
