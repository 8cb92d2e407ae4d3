#pragma once

#include "core/di/provider.h"

#include <memory>

namespace talvio {

class RealtimeConnectionManager;
class RealtimeFeed;
class SocketSignal;

// The realtime connection of the container; all kept alive and built on first
// use. Nothing here starts the manager: background sync does once signed in.

// Null unless the backend is "api".
extern const Provider<std::shared_ptr<RealtimeConnectionManager>> realtimeConnectionManagerProvider;
// The manager's connection, or null without a manager.
extern const Provider<std::shared_ptr<RealtimeFeed>> realtimeFeedProvider;
// Connected exactly while the connection is; never null.
extern const Provider<std::shared_ptr<SocketSignal>> socketSignalProvider;

}  // namespace talvio
