#include "core/router/app_gate_inputs.h"

#include "features/auth/application/session_controller.h"

namespace talvio {

const Provider<AppGate> sessionGateProvider{QStringLiteral("sessionGateProvider"),
                                            [](Ref& ref) { return ref.watch(sessionControllerProvider); }};

const Provider<AppLockGateStatus> appLockGateStatusProvider{QStringLiteral("appLockGateStatusProvider"), [](Ref&) {
                                                              return AppLockGateStatus{AppLockGateStatus::unsupported};
                                                            }};

const Provider<AsyncValue<bool>> appLockRequiredProvider{QStringLiteral("appLockRequiredProvider"),
                                                         [](Ref&) { return AsyncValue<bool>::loading(); }};

}  // namespace talvio
