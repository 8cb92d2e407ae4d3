#include "app/desktop/window_controller.h"

namespace talvio {

QCoro::Task<bool> QtWindowController::isVisible() {
  auto* window = findMainWindow();
  co_return !window || (window->isVisible() && !window->isMinimized());
}

QCoro::Task<> QtWindowController::showAndFocus() {
  auto* window = findMainWindow();
  if (!window) co_return;
  if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace talvio
