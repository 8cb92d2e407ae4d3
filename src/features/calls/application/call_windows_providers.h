#pragma once

#include "core/di/provider.h"
#include "features/calls/application/call_window_session.h"
#include "features/calls/application/multi_window_call_host.h"

#include <memory>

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

}  // namespace talvio
