#pragma once

#include "core/di/notifier.h"
#include "core/router/app_gate.h"

namespace talvio {

// The published gate: the session's raw gate, refined by the app lock and the
// security policy. It has no setters; it follows its inputs (app_gate_inputs.h).
class AppGateState : public Notifier<AppGate> {
 public:
  AppGate build(Ref& ref) override;
};

extern const NotifierProvider<AppGateState> appGateProvider;

}  // namespace talvio
