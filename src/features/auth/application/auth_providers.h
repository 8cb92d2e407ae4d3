#pragma once

#include "core/di/di.h"
#include "features/auth/data/api_session_store.h"
#include "features/auth/domain/auth_repository.h"

#include <memory>
#include <optional>

namespace talvio {

class ApiClient;
class SessionRevocations;
class ApiConnectionMonitor;

// The one session store of the container, over the secure store.
extern const Provider<std::shared_ptr<ApiSessionStore>> apiSessionStoreProvider;

// The network services the auth repository talks through. Until the shared
// network wiring provides them, these build the client with the client headers
// and the auth interceptor over the session store.
extern const Provider<std::shared_ptr<SessionRevocations>> authSessionRevocationsProvider;
extern const Provider<std::shared_ptr<ApiConnectionMonitor>> authConnectionMonitorProvider;
extern const Provider<std::shared_ptr<ApiClient>> authApiClientProvider;

// The one auth repository of the container, disposed with it.
extern const Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider;

// The access request sent from this computer while somebody watches it
// (discarded when nobody does).
extern const StreamProvider<std::optional<AccessRequest>> currentAccessRequestProvider;

}  // namespace talvio
