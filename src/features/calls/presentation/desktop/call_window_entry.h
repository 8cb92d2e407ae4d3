#pragma once

#include "features/calls/application/multi_window_call_host.h"

#include <QStringList>

namespace talvio {

// True when the program was started to draw a call in its own window.
bool isCallWindowLaunch(const QStringList& arguments);

// Runs the separate call window in this process instead of the main window and
// returns the event loop's exit code.
int runCallWindow();

}  // namespace talvio
