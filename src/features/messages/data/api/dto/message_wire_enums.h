#pragma once

#include "core/utils/json/json.h"

#include <QString>

namespace talvio {

// The wire "type" of a message. Reading compares the wire words exactly and
// gives unknown for anything else; it never fails.
enum class MessageTypeDto { text, image, file, voice, sticker, video, system, location, unknown };
// "TEXT", "IMAGE", …
QString wireNameOf(MessageTypeDto type);
// "MessageTypeDto.text"
QString toString(MessageTypeDto type);
MessageTypeDto messageTypeDtoFromJson(const Json& value);

// The wire "status" of a message ("sent", "delivered", "read", "unknown").
enum class MessageStatusDto { sent, delivered, read, unknown };
QString wireNameOf(MessageStatusDto status);
QString toString(MessageStatusDto status);
// Any value that matches no wire word reads as unknown.
MessageStatusDto messageStatusDtoFromJson(const Json& value);

}  // namespace talvio
