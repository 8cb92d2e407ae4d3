/*
 * Looks the main window up by object name at each call, keeping no pointer that could dangle.
 */
#include "core/utils/main_window.h"

#include <QApplication>

namespace talvio {

QWidget* findMainWindow() {
  const auto windows = QApplication::topLevelWidgets();
  for (auto* window : windows) {
    if (window->objectName() == QLatin1String(mainWindowObjectName)) return window;
  }
  return nullptr;
}

}  // namespace talvio
