#include "core/db/local_data_wipe_hooks.h"

namespace talvio {

// Features add their hooks here as they arrive.
const Provider<std::shared_ptr<const LocalDataWipeHooks>> localDataWipeHooksProvider{
    QStringLiteral("localDataWipeHooksProvider"),
    [](Ref&) { return std::make_shared<const LocalDataWipeHooks>(); }};

}  // namespace talvio
