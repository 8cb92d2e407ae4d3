#pragma once

#include "app/desktop/tray_menu.h"
#include "core/di/provider.h"

namespace talvio {

// The tray menu's inputs as they are now; alive while the desktop shell listens.
extern const Provider<TrayMenuState> trayMenuStateProvider;

}  // namespace talvio
