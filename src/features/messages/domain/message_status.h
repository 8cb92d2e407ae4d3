#pragma once

#include <QString>

#include <optional>

namespace talvio {

// sending: written here, not yet accepted; sent: accepted; read: reported read;
// failed: sending failed, the user may retry or discard it.
enum class MessageStatus { sending, sent, read, failed };

// "sending", "sent", "read", "failed": the JSON words and the stored column value.
QString nameOf(MessageStatus status);
// "MessageStatus.sent"
QString toString(MessageStatus status);
std::optional<MessageStatus> messageStatusFromName(const QString& name);

}  // namespace talvio
