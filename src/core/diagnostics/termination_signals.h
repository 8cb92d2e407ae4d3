#pragma once

namespace talvio {

// The desktop session ends the program with a signal (SIGTERM at a logout or
// a shutdown; SIGHUP and SIGINT from a terminal). From this call on, such a
// signal ends the event loop as Quit does, so that what follows the loop runs:
// the store is closed instead of left open. Call once, after the application
// object exists.
void quitOnTerminationSignals();

}  // namespace talvio
