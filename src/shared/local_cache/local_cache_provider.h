#pragma once

#include "core/di/build_slot.h"
#include "core/di/provider.h"
#include "core/domain/result.h"
#include "shared/local_cache/local_cache.h"

#include <functional>
#include <memory>

namespace talvio {

// Who is signed in, as the local cache needs it: the session's user id (none
// without a session, from the auth repository) and the backend's answer for a
// person (the remote people repository, read at call time).
struct LocalCacheIdentity {
  std::function<QCoro::Task<std::optional<QString>>()> currentUserId;
  std::function<QCoro::Task<Result<Person>>(QString)> remotePerson;
};

extern const Provider<std::shared_ptr<const LocalCacheIdentity>> localCacheIdentityProvider;
// Its build, which reads the auth and people features; filled by the wiring.
extern constinit BuildSlot<std::shared_ptr<const LocalCacheIdentity>> localCacheIdentitySlot;

// The local cache over the pending database; kept alive, rebuilt with the
// database provider (and so after every wipe).
extern const Provider<std::shared_ptr<LocalCache>> localCacheProvider;

}  // namespace talvio
