/*
 * Defines the online signal, built on the watched connection monitor, and the background start-up,
 * whose build is delegated to a slot.
 */
#include "core/sync/sync_providers.h"

#include "core/di/api_providers.h"
#include "core/network/online_signal.h"

namespace talvio {

const Provider<std::shared_ptr<OnlineSignal>> onlineSignalProvider{
    QStringLiteral("onlineSignalProvider"), [](Ref& ref) -> std::shared_ptr<OnlineSignal> {
      return std::make_shared<ConnectionOnlineSignal>(ref.watch(connectionMonitorProvider));
    }};

// Constant initialisation makes the slot ready before dynamic initialisers run, so filling it
// cannot precede its construction.
constinit BuildSlot<std::monostate> backgroundSyncSlot{"backgroundSyncSlot"};

const Provider<std::monostate> backgroundSyncProvider{QStringLiteral("backgroundSyncProvider"),
                                                      [](Ref& ref) { return backgroundSyncSlot(ref); }};

}  // namespace talvio
