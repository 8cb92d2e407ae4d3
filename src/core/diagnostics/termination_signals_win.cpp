#include "core/diagnostics/termination_signals.h"

namespace talvio {

// Windows ends a session with window messages, which the window handles.
void quitOnTerminationSignals() {}
void ignoreBrokenPipes() {}

}  // namespace talvio
