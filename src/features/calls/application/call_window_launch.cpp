/*
 * Looks at the first argument alone; an empty list gives false.
 */
#include "features/calls/application/call_window_launch.h"

namespace talvio {

bool isCallWindowLaunch(const QStringList& arguments) {
  return !arguments.isEmpty() && arguments.first() == QStringLiteral("multi_window");
}

}  // namespace talvio
