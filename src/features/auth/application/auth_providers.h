#pragma once

#include "core/di/api_providers.h"
#include "core/di/di.h"
#include "features/auth/data/api_session_store.h"
#include "features/auth/domain/auth_repository.h"

#include <memory>
#include <optional>

namespace talvio {

// The one auth repository of the container, disposed with it.
extern const Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider;

// The access request sent from this computer while somebody watches it
// (discarded when nobody does).
extern const StreamProvider<std::optional<AccessRequest>> currentAccessRequestProvider;

}  // namespace talvio
