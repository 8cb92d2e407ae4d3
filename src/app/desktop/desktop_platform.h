#pragma once

#include "app/desktop/app_badge.h"
#include "app/desktop/desktop_shell_platform.h"
#include "app/desktop/launch_at_login.h"
#include "app/desktop/system_tray.h"
#include "app/desktop/window_controller.h"
#include "core/di/provider.h"

#include <memory>
#include <optional>
#include <vector>

namespace talvio {

// Each keeps an inert value (no platform, no-op services) unless start-up
// installs desktopPlatformOverrides(): that is the form without a desktop shell.
extern const Provider<std::optional<DesktopShellPlatform>> desktopShellPlatformProvider;
extern const Provider<std::shared_ptr<WindowController>> windowControllerProvider;
extern const Provider<std::shared_ptr<SystemTray>> systemTrayProvider;
extern const Provider<std::shared_ptr<AppBadge>> appBadgeProvider;

// The native forms of the desktop services, installed by start-up.
std::vector<Override> desktopPlatformOverrides();

}  // namespace talvio
