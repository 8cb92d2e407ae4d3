#pragma once

#include "core/di/api_providers.h"
#include "core/di/di.h"
#include "features/auth/domain/auth_repository.h"
#include "core/network/session_tokens.h"
#include "features/devices/domain/device.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace talvio {

class ApiSessionStore;

// The one session store of the container, over the secure store.
extern const Provider<std::shared_ptr<ApiSessionStore>> apiSessionStoreProvider;

// What other features take of the session store (watchSessionTokens, in
// core/di/api_providers.h, too); it watches apiSessionStoreProvider.
// Reads the signed-in user's id from the stored session: none without one.
std::function<QCoro::Task<std::optional<QString>>()> watchOwnUserId(Ref& ref);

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
