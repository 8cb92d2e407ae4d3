#pragma once

#include "core/di/build_slot.h"
#include "core/di/provider.h"

#include <memory>
#include <variant>

namespace talvio {

class OnlineSignal;

// The sync layer's one online signal: online exactly while the connection
// monitor says online (connecting counts as not online). Kept alive.
extern const Provider<std::shared_ptr<OnlineSignal>> onlineSignalProvider;

// Starts the background work that runs whenever a user is signed in, whatever
// screen is open: the realtime connection manager, the chat removal triggers
// and the outbox sender. It follows the session controller's own gate and
// starts nothing while that gate is not signed in; it stops nothing either (the
// services follow the session themselves). The root view watches it for the life of the app.
extern const Provider<std::monostate> backgroundSyncProvider;
// The build of backgroundSyncProvider; filled by the wiring, which names the services.
extern constinit BuildSlot<std::monostate> backgroundSyncSlot;

}  // namespace talvio
