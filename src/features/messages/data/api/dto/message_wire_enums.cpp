/*
 * Translates message types and statuses to wire words and back through tables whose positions
 * follow the order of the enumerators.
 */
#include "features/messages/data/api/dto/message_wire_enums.h"

#include "core/utils/enum_names.h"
#include "core/utils/json/strict_json.h"

#include <nlohmann/json.hpp>

namespace talvio {

namespace {

// Must keep the order of MessageTypeDto: voice is the fourth enumerator, so "VOICE" sits at index
// 3. Two swapped entries would still compile but read and write the wrong type.
constexpr std::array<const char*, 9> kMessageWireEnumsTypeWords{"TEXT",  "IMAGE",  "FILE",     "VOICE",  "STICKER",
                                                "VIDEO", "SYSTEM", "LOCATION", "UNKNOWN"};
constexpr std::array<const char*, 9> kTypeNames{"text",  "image",  "file",     "voice",  "sticker",
                                                "video", "system", "location", "unknown"};
// These words equal the enumerator names, so the status toString can reuse wireNameOf, while the
// type needs the separate lower-case table.
constexpr std::array<const char*, 4> kMessageWireEnumsStatusWords{"sent", "delivered", "read", "unknown"};

}  // namespace

QString wireNameOf(MessageTypeDto type) { return enumName(kMessageWireEnumsTypeWords, type); }
QString toString(MessageTypeDto type) { return QStringLiteral("MessageTypeDto.") + enumName(kTypeNames, type); }
MessageTypeDto messageTypeDtoFromJson(const Json& value) {
  return enumFromJsonWord(kMessageWireEnumsTypeWords, value, MessageTypeDto::unknown);
}

QString wireNameOf(MessageStatusDto status) { return enumName(kMessageWireEnumsStatusWords, status); }
QString toString(MessageStatusDto status) { return QStringLiteral("MessageStatusDto.") + wireNameOf(status); }
MessageStatusDto messageStatusDtoFromJson(const Json& value) {
  return enumFromJsonWord(kMessageWireEnumsStatusWords, value, MessageStatusDto::unknown);
}

}  // namespace talvio
