#pragma once

#include <QCoroTask>
#include <QStringList>

#include <functional>
#include <memory>

namespace talvio {

struct Activation;
class SingleInstance;
class WindowController;

// What a launch can run: the separate call window or the main window's start-up.
struct LaunchTargets {
  // None where the program does not carry the call windows.
  std::function<int()> runCallWindow;
  std::function<QCoro::Task<>()> bootstrap;
  // Off, a "multi_window" launch opens nothing and fails.
  bool separateCallWindows = false;
  // Started before the application object exists, beside the toolkit's own
  // start (see warmUp()); none in tests.
  std::function<void()> warmUp{};
  // The instance guard of this start; none runs without a guard.
  std::function<std::unique_ptr<SingleInstance>()> singleInstance{};
  // What the running instance does when a later start hands over.
  std::function<void(const Activation&)> activate{};
  // Tells the user that a running instance did not answer; the start then
  // ends with 1.
  std::function<void()> notAnswering{};
};

// The real targets: bootstrap() and one instance per data folder that raises
// its main window for a later start, or says on screen and on the console that
// the running one does not answer. The program does not carry the separate
// call window (switched off), so there is no call window to run.
LaunchTargets defaultLaunchTargets();

// What a later start may ask of the running instance beyond raising its
// window. This build knows no option of its own: every argument (a path, a
// URL, an unknown option, a launch word) is refused and nothing is opened for
// it. Returns the accepted ones.
QStringList acceptedLaunchArguments(const QStringList& arguments);

// The running instance's answer to a later start: the desktop's activation
// token is made this process's own, then `window` is shown, restored and
// raised.
void raiseMainWindowFor(const Activation& activation, WindowController& window);

// A later start's word when the running instance does not answer: on the
// console, and in a message box where there is a display to show it on.
void tellRunningInstanceDoesNotAnswer();

// Starts the targets' warm-up for a start of the main window: what its first
// window waits for loads while the application object is made. A call-window
// launch warms up nothing. Call it before the application object exists.
void warmUp(const QStringList& arguments, const LaunchTargets& targets);

// The entry point. Arguments are the command line without the program name. A
// first argument "multi_window" runs the call window (where the build has
// separate call windows); anything else checks for a running instance, which
// takes over when there is one (the result is then 0; 1 when it does not
// answer, and nothing else is done), and otherwise runs the start-up sequence
// and then the event loop. An error of the sequence's first,
// synchronous step (a misconfigured build) is rethrown to the caller.
int main(const QStringList& arguments, const LaunchTargets& targets = defaultLaunchTargets());

}  // namespace talvio
