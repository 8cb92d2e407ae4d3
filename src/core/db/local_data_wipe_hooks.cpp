/*
 * Exposes the wipe hooks through a provider that forwards to a build slot, keeping this code
 * independent of other features.
 */
#include "core/db/local_data_wipe_hooks.h"

namespace talvio {

constinit BuildSlot<std::shared_ptr<const LocalDataWipeHooks>> localDataWipeHooksSlot{"localDataWipeHooksSlot"};

const Provider<std::shared_ptr<const LocalDataWipeHooks>> localDataWipeHooksProvider{
    QStringLiteral("localDataWipeHooksProvider"), [](Ref& ref) { return localDataWipeHooksSlot(ref); }};

}  // namespace talvio
