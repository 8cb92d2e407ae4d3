#pragma once

#include "core/di/provider.h"
#include "core/router/app_router.h"
#include "core/router/screen_registry.h"

#include <memory>

namespace talvio {

// The main window's router, built once for the life of the container. It
// follows the gate: every change of appGateProvider runs the redirect again.
extern const Provider<std::shared_ptr<AppRouter>> appRouterProvider;
std::shared_ptr<AppRouter> appRouter(Ref& ref);

// The screens the router shows: ScreenRegistry::app() unless overridden.
extern const Provider<std::shared_ptr<const ScreenRegistry>> screenRegistryProvider;

}  // namespace talvio
