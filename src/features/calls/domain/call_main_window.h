#pragma once

#include <QCoroTask>

namespace talvio {

// The main window as a call brings it forward: the call window comes with the
// keyboard focus, an incoming call only shows a hidden window.
class CallMainWindow {
 public:
  virtual ~CallMainWindow() = default;
  // Restores a minimised window, shows it and gives it the focus.
  virtual QCoro::Task<> showAndFocus() = 0;
  // The same without activating it.
  virtual QCoro::Task<> showInactive() = 0;
  // True when the window is shown.
  virtual QCoro::Task<bool> isVisible() = 0;
};

}  // namespace talvio
