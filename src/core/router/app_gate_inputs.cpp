/*
 * Defines the gate's three inputs as providers that each hand their build over to a slot, so the
 * router code needs no features.
 */
#include "core/router/app_gate_inputs.h"

namespace talvio {

// constinit rules out dynamic initialisation, so the slots are ready before any start-up code that
// fills them.
constinit BuildSlot<AppGate> sessionGateSlot{"sessionGateSlot"};
constinit BuildSlot<AppLockGateStatus> appLockGateStatusSlot{"appLockGateStatusSlot"};
constinit BuildSlot<AsyncValue<bool>> appLockRequiredSlot{"appLockRequiredSlot"};

// The slot is read when the provider builds, not here, so it may be filled later.
const Provider<AppGate> sessionGateProvider{QStringLiteral("sessionGateProvider"),
                                            [](Ref& ref) { return sessionGateSlot(ref); }};

const Provider<AppLockGateStatus> appLockGateStatusProvider{QStringLiteral("appLockGateStatusProvider"),
                                                            [](Ref& ref) { return appLockGateStatusSlot(ref); }};

const Provider<AsyncValue<bool>> appLockRequiredProvider{QStringLiteral("appLockRequiredProvider"),
                                                         [](Ref& ref) { return appLockRequiredSlot(ref); }};

}  // namespace talvio
