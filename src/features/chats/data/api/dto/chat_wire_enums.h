#pragma once

#include "core/utils/json/json.h"

#include <QString>

namespace talvio {

// "PRIVATE", "GROUP", "UNKNOWN"; any other value reads as unknown.
enum class ChatTypeDto { privateChat, group, unknown };
QString wireNameOf(ChatTypeDto type);
ChatTypeDto chatTypeDtoFromJson(const Json& value);

// "OWNER", "ADMIN", "MEMBER", "UNKNOWN"; any other value reads as unknown.
enum class ChatRoleDto { owner, admin, member, unknown };
QString wireNameOf(ChatRoleDto role);
ChatRoleDto chatRoleDtoFromJson(const Json& value);

}  // namespace talvio
