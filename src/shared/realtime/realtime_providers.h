#pragma once

#include "core/di/build_slot.h"
#include "core/di/provider.h"
#include "core/utils/reactive/stream.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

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

// What the connection takes of the stored session: its access token, read when
// connecting, and its sign-ins and sign-outs as they happen.
struct RealtimeSessionAccess {
  std::function<QCoro::Task<std::optional<QString>>()> readToken;
  Stream<bool> signedInChanges;
};
// Built in realtimeConnectionManagerProvider's build; filled by the wiring from the session store.
extern constinit BuildSlot<RealtimeSessionAccess> realtimeSessionSlot;

}  // namespace talvio
