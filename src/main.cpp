#include "main.h"

#include "bootstrap.h"
#include "core/config/app_config_error.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/utils/wait_for.h"
#include "features/calls/presentation/desktop/call_window_entry.h"

#include <QApplication>

namespace talvio {

LaunchTargets defaultLaunchTargets() {
  return {&runCallWindow, [] { return bootstrap(); }};
}

int main(const QStringList& arguments, const LaunchTargets& targets) {
  if (isCallWindowLaunch(arguments)) return targets.runCallWindow();

  auto startup = targets.bootstrap();
  if (startup.isReady()) {
    // It finished or failed without waiting. A misconfigured build ends the
    // launch; any later error is handled like every other uncaught error.
    try {
      waitForTask(std::move(startup));
    } catch (const AppConfigError&) {
      throw;
    } catch (...) {
      reportUncaughtError(std::current_exception());
    }
  } else {
    spawn(std::move(startup));
  }
  return QApplication::exec();
}

}  // namespace talvio
