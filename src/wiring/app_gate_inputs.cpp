/*
 * Translates the session, app lock and policy state of the features into the types the router's
 * gates take. Each fill watches its source, so a change there computes the gate input again. The
 * session gate passes through as it is, while the other two are mapped case by case.
 */
#include "core/router/app_gate_inputs.h"
#include "features/app_lock/application/app_lock_providers.h"
#include "features/auth/application/session_controller.h"
#include "features/policy/application/policy_providers.h"

namespace talvio {

const SlotFill sessionGateFill{sessionGateSlot,
                               [](Ref& ref) -> AppGate { return ref.watch(sessionControllerProvider); }};

const SlotFill appLockGateStatusFill{appLockGateStatusSlot, [](Ref& ref) -> AppLockGateStatus {
                                       const AppLockStatus status = ref.watch(appLockControllerProvider);
                                       // Only this state carries the locked flag; on() gives null
                                       // for the others.
                                       if (const AppLockOn* on = status.on())
                                         return AppLockGateStatus{AppLockGateStatus::on, on->locked};
                                       if (status.is<AppLockOff>()) return AppLockGateStatus{AppLockGateStatus::off};
                                       if (status.is<AppLockLoading>())
                                         return AppLockGateStatus{AppLockGateStatus::loading};
                                       // Whatever is neither on, off nor loading ends here.
                                       return AppLockGateStatus{AppLockGateStatus::unsupported};
                                     }};

const SlotFill appLockRequiredFill{appLockRequiredSlot, [](Ref& ref) -> AsyncValue<bool> {
                                     const AsyncValue<SecurityPolicy> policy = ref.watch(securityPolicyProvider);
                                     // A value known before counts, even while a newer one loads.
                                     if (const SecurityPolicy* value = policy.valueOrNull())
                                       return AsyncValue<bool>::data(value->appLockRequired);
                                     // Reached only without a value: if a policy with
                                     // appLockRequired true is still held when a reload fails, the
                                     // result stays data(true).
                                     if (policy.hasError()) return AsyncValue<bool>::error(policy.error());
                                     return AsyncValue<bool>::loading();
                                   }};

}  // namespace talvio
