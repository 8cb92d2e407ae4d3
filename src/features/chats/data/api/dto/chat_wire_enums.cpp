/*
 * Maps the chat type and chat role enums to their wire words and back, using one word table per
 * enum for both directions.
 */
#include "features/chats/data/api/dto/chat_wire_enums.h"

#include "core/utils/enum_names.h"
#include "core/utils/json/strict_json.h"

#include <nlohmann/json.hpp>

namespace talvio {

namespace {

// Words stand in the order of the enumerators: group is 1 and "GROUP" sits at index 1. Reorder or
// extend both together.
constexpr std::array<const char*, 3> kChatWireEnumsTypeWords{"PRIVATE", "GROUP", "UNKNOWN"};
constexpr std::array<const char*, 4> kRoleWords{"OWNER", "ADMIN", "MEMBER", "UNKNOWN"};

}  // namespace

QString wireNameOf(ChatTypeDto type) { return enumName(kChatWireEnumsTypeWords, type); }
ChatTypeDto chatTypeDtoFromJson(const Json& value) { return enumFromJsonWord(kChatWireEnumsTypeWords, value, ChatTypeDto::unknown); }

QString wireNameOf(ChatRoleDto role) { return enumName(kRoleWords, role); }
ChatRoleDto chatRoleDtoFromJson(const Json& value) { return enumFromJsonWord(kRoleWords, value, ChatRoleDto::unknown); }

}  // namespace talvio
