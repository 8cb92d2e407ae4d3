/*
 * Defines the provider that creates a PluginSecureStore and hands it out as a SecureStore.
 */
#include "core/security/secure_store_provider.h"

#include "core/security/plugin_secure_store.h"

namespace talvio {

const Provider<std::shared_ptr<SecureStore>> secureStoreProvider{
    QStringLiteral("secureStoreProvider"),
    [](Ref&) -> std::shared_ptr<SecureStore> { return std::make_shared<PluginSecureStore>(); }};

}  // namespace talvio
