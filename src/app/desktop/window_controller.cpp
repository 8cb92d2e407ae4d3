/*
 * Finds the main window, places it, and carries out showing, hiding and quitting. resolve() is the
 * way in: it looks the window up, restores its geometry and installs the event filter once, and
 * later calls get the kept pointer. A close attempt is cancelled by the filter and sent to
 * closeRequests(), until quit() sets the flag that lets closes through. Geometry is written while
 * the window is still visible, before it is hidden or the application exits.
 */
#include "app/desktop/window_controller.h"

#include "core/diagnostics/developer_log.h"
#include "core/utils/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QWindow>

#include <algorithm>

namespace talvio {

namespace {

const QString geometryKey = QStringLiteral("main/geometry");

}  // namespace

QRect firstMainWindowPlacement(std::optional<QRect> workArea) {
  if (!workArea || workArea->isEmpty()) return {10, 10, 1280, 800};
  // The minimum is applied last and so wins over the work area. A 1920 x 1040 area at (0, 0) gives
  // 1280 x 800 at (320, 120); an 800 x 500 area gives 840 x 600, whose centred position (-20, -50)
  // is moved to (0, 0).
  const int width = std::max(std::min(workArea->width(), 1280), 840);
  const int height = std::max(std::min(workArea->height(), 800), 600);
  const int x = std::max(workArea->x() + (workArea->width() - width) / 2, 0);
  const int y = std::max(workArea->y() + (workArea->height() - height) / 2, 0);
  return {x, y, width, height};
}

QString NativeWindowController::defaultGeometryFile() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  return folder.isEmpty() ? QString() : folder + QStringLiteral("/window.ini");
}

NativeWindowController::NativeWindowController(ExitApplication exit, QString geometryFile)
    : exit_(std::move(exit)), geometryFile_(std::move(geometryFile)) {
  if (!exit_) exit_ = [] { QCoreApplication::exit(0); };
  retry_.setInterval(1000);
  connect(&retry_, &QTimer::timeout, this, [this] {
    if (resolve()) retry_.stop();
  });
  // If the window already exists, ready() is emitted inside this constructor, before anyone can
  // connect to it; owners need to check isReady() as well.
  if (!resolve()) retry_.start();
}

NativeWindowController::~NativeWindowController() {
  retry_.stop();
  if (window_) window_->removeEventFilter(this);
  closeRequests_.close();
}

QWidget* NativeWindowController::resolve() {
  // The QPointer turns null when the window is destroyed, so the next call searches again and sets
  // up whatever window it finds.
  if (window_) return window_;
  QWidget* found = findMainWindow();
  if (!found) return nullptr;
  window_ = found;
  found->setMinimumSize(minimumSize);
  bool restored = false;
  if (!geometryFile_.isEmpty()) {
    // Geometry that no screen can show any more is left to the window system.
    const QByteArray geometry = QSettings(geometryFile_, QSettings::IniFormat).value(geometryKey).toByteArray();
    restored = !geometry.isEmpty() && found->restoreGeometry(geometry);
    if (!geometry.isEmpty() && !restored) {
      developerLog(QStringLiteral("talvio.desktop"), LogLevel::warning,
                   QStringLiteral("could not restore the window geometry"));
    }
  }
  if (!restored) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    found->setGeometry(firstMainWindowPlacement(screen ? std::optional(screen->availableGeometry()) : std::nullopt));
  }
  // The filter goes in and window_ is set before ready() is emitted, so a slot that shows or
  // closes the window already finds it fully set up.
  found->installEventFilter(this);
  Q_EMIT ready();
  return found;
}

bool NativeWindowController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Close && !quitting_) {
    // The shell decides: hide to the tray, ask, or quit.
    event->ignore();
    closeRequests_.add(Signal{});
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void NativeWindowController::show(bool activate) {
  QWidget* window = resolve();
  if (!window) return;
  // Clears only the minimised bit, so a window that was maximised before comes back maximised.
  if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  // Another client can destroy or unmap the window behind the program's back
  // (a tool's "close", a panel that gave up on it): Qt still counts it as
  // shown, so showing it again would bring nothing. It is made anew instead.
  if (QWindow* native = window->windowHandle();
      native && window->isVisible() && !window->isMinimized() && !native->isExposed()) {
    developerLog(QStringLiteral("talvio.desktop"), LogLevel::info,
                 QStringLiteral("the window system took the window away; making it again"));
    // Hiding first makes Qt forget that the window is shown, so the show() below does real work
    // and creates a new native window.
    window->hide();
    native->destroy();
  }
  if (!activate) window->setAttribute(Qt::WA_ShowWithoutActivating);
  window->show();
  if (activate) {
    // An earlier showInactive() leaves this attribute set. raise() and activateWindow() are needed
    // as well, because show() does nothing for a window that is already visible but behind others.
    window->setAttribute(Qt::WA_ShowWithoutActivating, false);
    window->raise();
    window->activateWindow();
  }
}

QCoro::Task<> NativeWindowController::showAndFocus() {
  show(true);
  co_return;
}

QCoro::Task<> NativeWindowController::showInactive() {
  show(false);
  co_return;
}

void NativeWindowController::saveGeometry() {
  // A hidden window is skipped, so quitting from the tray keeps the geometry that hide() stored.
  if (!window_ || geometryFile_.isEmpty() || !window_->isVisible()) return;
  QSettings settings(geometryFile_, QSettings::IniFormat);
  settings.setValue(geometryKey, window_->saveGeometry());
}

QCoro::Task<> NativeWindowController::hide() {
  if (QWidget* window = resolve()) {
    saveGeometry();
    window->hide();
  }
  co_return;
}

QCoro::Task<bool> NativeWindowController::isVisible() {
  QWidget* window = resolve();
  // A minimised window counts as not visible, though Qt reports it as visible.
  co_return !window || (window->isVisible() && !window->isMinimized());
}

QCoro::Task<> NativeWindowController::quit() {
  if (quitting_) co_return;
  // Set before exit_() runs, so that a close event sent during the exit is not held back, and a
  // second quit() returns at once.
  quitting_ = true;
  saveGeometry();
  developerLog(QStringLiteral("talvio.desktop"), LogLevel::info, QStringLiteral("quitting"));
  exit_();
}

}  // namespace talvio
