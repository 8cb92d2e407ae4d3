#pragma once

#include "core/di/provider.h"
#include "core/security/secure_store.h"

#include <memory>

namespace talvio {

// The secure store of the run, over the platform keyring; kept alive.
extern const Provider<std::shared_ptr<SecureStore>> secureStoreProvider;

}  // namespace talvio
