#pragma once

#include <QCoroTask>
#include <QStringList>

#include <functional>

namespace talvio {

// What a launch can run: the separate call window or the main window's start-up.
struct LaunchTargets {
  std::function<int()> runCallWindow;
  std::function<QCoro::Task<>()> bootstrap;
};

// The real targets: runCallWindow() and bootstrap().
LaunchTargets defaultLaunchTargets();

// The entry point. Arguments are the command line without the program name. A
// first argument "multi_window" runs the call window; anything else runs the
// start-up sequence and then the event loop. An error of the sequence's first,
// synchronous step (a misconfigured build) is rethrown to the caller.
int main(const QStringList& arguments, const LaunchTargets& targets = defaultLaunchTargets());

}  // namespace talvio
