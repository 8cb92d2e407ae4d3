#include "core/router/app_gate_inputs.h"

namespace talvio {

const Provider<AppGate> sessionGateProvider{QStringLiteral("sessionGateProvider"),
                                            [](Ref&) { return AppGate::starting(); }};

const Provider<AppLockGateStatus> appLockGateStatusProvider{
    QStringLiteral("appLockGateStatusProvider"), [](Ref&) { return AppLockGateStatus{AppLockGateStatus::unsupported}; }};

const Provider<AsyncValue<bool>> appLockRequiredProvider{QStringLiteral("appLockRequiredProvider"),
                                                         [](Ref&) { return AsyncValue<bool>::loading(); }};

}  // namespace talvio
