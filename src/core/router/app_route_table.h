#pragma once

#include "core/di/provider.h"
#include "core/router/route_definition.h"

#include <functional>

namespace talvio {

// The application's routes: the shell with its chats, calls and settings
// branches, and the gate screens, the call screen and the notification prompt
// on the root navigator. `hasCurrentCall` tells whether "/call" has a call to show.
RouteTable appRouteTable(std::function<bool()> hasCurrentCall);

// True while there is a current call; the calls feature makes it follow its call controller.
extern const Provider<bool> currentCallPresentProvider;

}  // namespace talvio
