#pragma once

namespace talvio {

// Runs the separate call window in this process instead of the main window and
// returns the event loop's exit code: what a "multi_window" launch runs where
// separate call windows are switched on.
int runCallWindow();

}  // namespace talvio
