#pragma once

#include <QStringList>

namespace talvio {

// The switch for separate call windows: off in this build, so calls are drawn
// inside the main window and a "multi_window" launch opens nothing. The
// program does not carry the call windows (features/calls/call_windows/ builds
// them as a library of their own).
inline constexpr bool separateCallWindowsEnabled = false;

// True when the program was started to draw a call in its own window.
bool isCallWindowLaunch(const QStringList& arguments);

}  // namespace talvio
