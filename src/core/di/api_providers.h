#pragma once

#include "core/di/build_slot.h"
#include "core/di/provider.h"
#include "core/di/stream_provider.h"
#include "core/network/connection_monitor.h"

#include <memory>

namespace talvio {

class ApiClient;
class ApiInterceptor;
class ChatsGone;
class ClientHeaders;
class DeviceIdentityStore;
class ForegroundSignal;
class SessionRevocations;
class SessionTokens;

// The network core of the container; all kept alive and built on first use.

extern const Provider<std::shared_ptr<ApiConnectionMonitor>> apiConnectionMonitorProvider;
// The app's connection monitor: the API monitor for the "api" backend.
extern const Provider<std::shared_ptr<ConnectionMonitor>> connectionMonitorProvider;
// Follows the monitor; released when nobody watches it.
extern const StreamProvider<ConnectionStatus> connectionStatusProvider;

extern const Provider<std::shared_ptr<SessionRevocations>> sessionRevocationsProvider;
extern const Provider<std::shared_ptr<ChatsGone>> chatsGoneProvider;
extern const Provider<std::shared_ptr<DeviceIdentityStore>> deviceIdentityStoreProvider;
extern const Provider<std::shared_ptr<ClientHeaders>> clientHeadersProvider;
// The client, with its probe attached to the API monitor.
extern const Provider<std::shared_ptr<ApiClient>> apiClientProvider;
// The client's interceptor that attaches the session's bearer token, built in
// apiClientProvider's build; filled by the wiring from the session store.
extern constinit BuildSlot<std::shared_ptr<ApiInterceptor>> apiAuthInterceptorSlot;

// The bearer token and the sign-in changes of the stored session, for the
// repositories of any feature: the slot, filled by the wiring, watches the
// session store.
extern constinit BuildSlot<std::shared_ptr<SessionTokens>> sessionTokensSlot;
std::shared_ptr<SessionTokens> watchSessionTokens(Ref& ref);

// Lifecycle signals as network services take them; each keeps one object for
// the run while its value follows the source.
extern const Provider<std::shared_ptr<ForegroundSignal>> foregroundSignalProvider;
extern const Provider<std::shared_ptr<ForegroundSignal>> visibleSignalProvider;
extern const Provider<std::shared_ptr<ForegroundSignal>> liveSignalProvider;

// The latest status of connectionStatusProvider (watched, so the caller is
// rebuilt on changes), or before its first one the monitor's, read.
ConnectionStatus connectionStatusNow(const Ref& ref);

}  // namespace talvio
