#pragma once

#include <QStringList>

namespace talvio {

// True when the program was started to draw a call in its own window.
// This build draws calls inside the main window.
inline constexpr bool separateCallWindowsEnabled = false;

bool isCallWindowLaunch(const QStringList& arguments);

// Runs the separate call window in this process instead of the main window and
// returns the event loop's exit code.
int runCallWindow();

}  // namespace talvio
