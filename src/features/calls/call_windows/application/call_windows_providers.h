#pragma once

#include "core/di/provider.h"
#include "features/calls/call_windows/application/call_window_session.h"
#include "features/calls/call_windows/application/call_windows_host.h"

#include <memory>
#include <vector>

namespace talvio {

// What this program offers for separate call windows, and so where calls are drawn.
extern const Provider<CallWindowsHost> callWindowsHostProvider;
extern const Provider<CallWindowsMode> callWindowsModeProvider;
// True when calls run in separate windows; the providers below are built only then.
extern const Provider<bool> realCallWindowsProvider;
extern const Provider<std::shared_ptr<CallWindowChannel>> callWindowChannelProvider;
// Defined with the call-window application, which its windows run.
extern const Provider<std::shared_ptr<CallWindowFactory>> callWindowFactoryProvider;
extern const Provider<std::shared_ptr<CallWindowSession>> callWindowSessionProvider;

// What a program that carries the call windows installs in its container: the
// driver's host (callWindowHostProvider) and the call's media engine
// (mediaEngineProvider) go through the call window while calls run in separate
// windows, and stay the main window's own otherwise.
std::vector<Override> separateCallWindowOverrides();

}  // namespace talvio
