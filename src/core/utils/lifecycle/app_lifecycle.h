#pragma once

#include "core/di/provider.h"
#include "core/utils/reactive/value_stream.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace talvio {

// Where the application stands with the user, as the window system tells it.
enum class AppLifecycleState {
  resumed,   // the main window is shown and has the input focus
  inactive,  // the main window is shown but another window has the focus
  hidden,    // the main window is minimised or hidden (in the tray)
  paused,    // the application is suspended
  detached,  // the main window is gone
};

// "AppLifecycleState." + name.
QString toString(AppLifecycleState state);

// Resumed or inactive: the user can see the window.
bool isVisibleState(AppLifecycleState state);

// The current lifecycle state, absent until it is first known, and its changes.
class AppLifecycle {
 public:
  // Unknown, and fed only through report().
  AppLifecycle();
  ~AppLifecycle();
  AppLifecycle(const AppLifecycle&) = delete;
  AppLifecycle& operator=(const AppLifecycle&) = delete;

  // Fed from the window system: Qt's application state and the visibility of
  // the main window (the top-level widget named mainWindowObjectName). Until
  // that window has been shown once, the state stays unknown.
  static std::shared_ptr<AppLifecycle> fromWindowSystem();

  std::optional<AppLifecycleState> state() const { return state_.value(); }
  // Every later change; a state once known never becomes unknown again.
  Stream<AppLifecycleState> changes() const;

  void report(AppLifecycleState state);

 private:
  ValueStream<std::optional<AppLifecycleState>> state_;
  std::unique_ptr<QObject> feed_;
};

// The lifecycle of the run, fed from the window system. Kept alive.
extern const Provider<std::shared_ptr<AppLifecycle>> appLifecycleProvider;

}  // namespace talvio
