/*
 * Answers from separateCallWindowsEnabled alone whether this program offers separate call windows.
 */
#include "features/calls/call_windows/application/call_windows_host.h"

#include "features/calls/application/call_window_launch.h"

namespace talvio {

CallWindowsHost CallWindowsHost::current() {
  return CallWindowsHost{separateCallWindowsEnabled};
}

}  // namespace talvio
