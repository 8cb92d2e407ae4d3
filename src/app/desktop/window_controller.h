#pragma once

#include "core/widgets/main_window.h"

#include <QCoroTask>
#include <QWidget>

namespace talvio {

// Operations on the main window.
class WindowController {
 public:
  virtual ~WindowController() = default;
  // True when the window is shown, and when it cannot be found.
  virtual QCoro::Task<bool> isVisible() = 0;
  // Restores a minimised window, shows it and gives it the focus.
  virtual QCoro::Task<> showAndFocus() = 0;
};

// The main window of this process: the top-level widget named mainWindowObjectName.
class QtWindowController final : public WindowController {
 public:
  QCoro::Task<bool> isVisible() override;
  QCoro::Task<> showAndFocus() override;
};

}  // namespace talvio
