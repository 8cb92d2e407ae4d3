#pragma once

namespace talvio {

// The desktop session ends the program with a signal (SIGTERM at a logout or
// a shutdown; SIGHUP and SIGINT from a terminal). From this call on, such a
// signal ends the event loop as Quit does, so that what follows the loop runs:
// the store is closed instead of left open. Call once, after the application
// object exists.
void quitOnTerminationSignals();

// A write to a socket whose peer has gone raises SIGPIPE, which by default
// ends the process. The call media library writes with writev, which cannot
// ask for the error alone: a dropped connection during a call would end the
// program. From this call on the write fails with EPIPE instead. Call once,
// before other threads start.
void ignoreBrokenPipes();

}  // namespace talvio
