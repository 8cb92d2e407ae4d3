#pragma once

#include "app/desktop/window_controller.h"
#include "core/di/provider.h"

#include <memory>
#include <vector>

namespace talvio {

enum class DesktopShellPlatform { windows, linuxDesktop };

// The desktop services of the platform, installed as overrides at start-up.
extern const Provider<DesktopShellPlatform> desktopShellPlatformProvider;
extern const Provider<std::shared_ptr<WindowController>> windowControllerProvider;

// The overrides that start-up installs for the desktop services of this platform.
std::vector<Override> desktopPlatformOverrides();

}  // namespace talvio
