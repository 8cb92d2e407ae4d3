#pragma once

#include "core/di/di.h"

#include <QString>

namespace talvio {

// How many of a group's members are online, the signed-in user included (one
// when signed in, whatever the backend says of them). Loading until the member
// list, the user and the members' presence are known.
extern const Family<QString, AsyncValue<int>> groupOnlineCountProvider;

}  // namespace talvio
