/*
 * Derives the published gate from the session gate, the app lock and the policy, in that order,
 * stopping at the first that settles it.
 */
#include "core/router/app_gate_state.h"

#include "core/router/app_gate_inputs.h"

namespace talvio {

AppGate AppGateState::build(Ref& ref) {
  // Watch only what decides the result, so an input that cannot matter never rebuilds the gate.
  AppGate raw = ref.watch(sessionGateProvider);
  // The app lock matters only to a signed-in user; other gates pass unchanged.
  if (!raw.isSignedIn()) return raw;

  const AppLockGateStatus lock = ref.watch(appLockGateStatusProvider);
  switch (lock.kind) {
    case AppLockGateStatus::loading:
      return AppGate::starting();
    case AppLockGateStatus::unsupported:
      return AppGate::signedIn();
    case AppLockGateStatus::on:
      return lock.locked ? AppGate::locked() : AppGate::signedIn();
    case AppLockGateStatus::off:
      break;
  }
  // Only a supported lock that is off gets here.
  const AsyncValue<bool> required = ref.watch(appLockRequiredProvider);
  if (const bool* value = required.valueOrNull()) return *value ? AppGate::appLockSetup() : AppGate::signedIn();
  // A failed policy load lets the user in; one still loading waits on the starting screen.
  return required.hasError() ? AppGate::signedIn() : AppGate::starting();
}

const NotifierProvider<AppGateState> appGateProvider{QStringLiteral("appGateProvider")};

}  // namespace talvio
