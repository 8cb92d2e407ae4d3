#pragma once

#include "core/di/api_providers.h"
#include "core/di/di.h"
#include "features/auth/data/api_session_store.h"
#include "features/auth/domain/auth_repository.h"
#include "features/devices/domain/device.h"

#include <memory>
#include <optional>

namespace talvio {

// The one auth repository of the container, disposed with it.
extern const Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider;

// The access request sent from this computer while somebody watches it
// (discarded when nobody does).
extern const StreamProvider<std::optional<AccessRequest>> currentAccessRequestProvider;

// The device that waits for approval during a sign-in, while somebody watches
// it. It keeps the auth repository in use; no sign-in of this build waits for
// a device, so it never delivers one.
extern const StreamProvider<Device> pendingSignInDeviceProvider;

}  // namespace talvio
