#pragma once

#include "core/di/async_value.h"
#include "core/di/build_slot.h"
#include "core/di/provider.h"
#include "core/router/app_gate.h"

namespace talvio {

// The app lock as the gate sees it.
struct AppLockGateStatus {
  enum Kind { loading, unsupported, off, on };
  Kind kind = unsupported;
  // Only for `on`.
  bool locked = false;
  bool operator==(const AppLockGateStatus&) const = default;
};

// The three inputs of the gate, fed by the session, app-lock and policy features:
// the session controller's raw gate, the app-lock status and the policy's
// appLockRequired. Tests drive the gate by overriding these.
extern const Provider<AppGate> sessionGateProvider;
extern const Provider<AppLockGateStatus> appLockGateStatusProvider;
extern const Provider<AsyncValue<bool>> appLockRequiredProvider;

// Their builds, which read the features; filled by the wiring.
extern constinit BuildSlot<AppGate> sessionGateSlot;
extern constinit BuildSlot<AppLockGateStatus> appLockGateStatusSlot;
extern constinit BuildSlot<AsyncValue<bool>> appLockRequiredSlot;

}  // namespace talvio
