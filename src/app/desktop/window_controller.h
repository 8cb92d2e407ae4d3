#pragma once

#include "core/utils/reactive/stream.h"
#include "core/utils/reactive/stream_controller.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <variant>

namespace talvio {

// An event that carries nothing but the fact that it happened.
using Signal = std::monostate;

// The one place that shows, hides, focuses and quits the main window, and that
// turns the user's attempt to close it into an event the desktop shell decides on.
class WindowController {
 public:
  virtual ~WindowController() = default;
  // One event per attempt to close the main window that was held back.
  virtual Stream<Signal> closeRequests() const = 0;
  // Restores a minimised window, shows it and gives it the focus.
  virtual QCoro::Task<> showAndFocus() = 0;
  // The same without activating it.
  virtual QCoro::Task<> showInactive() = 0;
  // Hides the window; it stays alive behind the tray icon.
  virtual QCoro::Task<> hide() = 0;
  // True when the window is shown, and when it cannot be found.
  virtual QCoro::Task<bool> isVisible() = 0;
  // Ends the application; asked of the application once only.
  virtual QCoro::Task<> quit() = 0;
};

// Does nothing: no window is held back, and the window counts as visible.
class NoopWindowController final : public WindowController {
 public:
  Stream<Signal> closeRequests() const override { return {}; }
  QCoro::Task<> showAndFocus() override { co_return; }
  QCoro::Task<> showInactive() override { co_return; }
  QCoro::Task<> hide() override { co_return; }
  QCoro::Task<bool> isVisible() override { co_return true; }
  QCoro::Task<> quit() override { co_return; }
};

// Where the main window opens when no earlier geometry is kept, in logical
// pixels: centred in the primary screen's work area, as large as the work area
// up to 1280 x 800 but never smaller than 840 x 600, and never left of or above
// the screen's origin. Without a work area, 1280 x 800 at (10, 10).
QRect firstMainWindowPlacement(std::optional<QRect> workArea);

// The main window of this process: the top-level widget named
// mainWindowObjectName, looked for once a second until it exists. While not
// quitting, closing it is cancelled and reported on closeRequests(). Once
// found it gets its minimum size and the geometry it had when last hidden or
// quit, kept in `geometryFile` (none keeps nothing), or else its first placement.
class NativeWindowController final : public QObject, public WindowController {
  Q_OBJECT

 public:
  // What quit() asks of the application; the default ends the event loop with code 0.
  using ExitApplication = std::function<void()>;

  static constexpr QSize minimumSize{360, 480};

  explicit NativeWindowController(ExitApplication exit = {}, QString geometryFile = defaultGeometryFile());
  // "window.ini" in the application's configuration folder.
  static QString defaultGeometryFile();
  ~NativeWindowController() override;

  Stream<Signal> closeRequests() const override { return closeRequests_.stream(); }
  QCoro::Task<> showAndFocus() override;
  QCoro::Task<> showInactive() override;
  QCoro::Task<> hide() override;
  QCoro::Task<bool> isVisible() override;
  QCoro::Task<> quit() override;

  // True once the window was found; ready() is emitted at that moment.
  bool isReady() const { return window_ != nullptr; }
  bool quitting() const { return quitting_; }
  QWidget* window() const { return window_; }

 Q_SIGNALS:
  void ready();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* resolve();
  void show(bool activate);
  void saveGeometry();

  ExitApplication exit_;
  QString geometryFile_;
  QPointer<QWidget> window_;
  QTimer retry_;
  bool quitting_ = false;
  StreamController<Signal> closeRequests_;
};

}  // namespace talvio
