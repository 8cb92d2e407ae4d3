#pragma once

#include "core/di/di.h"
#include "core/router/app_gate_inputs.h"

#include <vector>

namespace talvio::testing {

// Stands in for the session controller: the raw gate a test sets.
class TestSessionGate final : public Notifier<AppGate> {
 public:
  AppGate build(Ref&) override { return AppGate::starting(); }
  void set(AppGate gate) { setState(std::move(gate)); }
};

inline const NotifierProvider<TestSessionGate> testSessionGateProvider{QStringLiteral("testSessionGateProvider")};

// Overrides that let a test drive the gate through testSessionGateProvider.
inline std::vector<Override> drivenGateOverrides() {
  std::vector<Override> overrides;
  overrides.push_back(sessionGateProvider.overrideWith([](Ref& ref) { return ref.watch(testSessionGateProvider); }));
  return overrides;
}

inline void setSessionGate(ProviderContainer& container, AppGate gate) {
  container.read(testSessionGateProvider.notifier())->set(std::move(gate));
}

}  // namespace talvio::testing
