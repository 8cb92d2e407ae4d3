#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <cstddef>
#include <stdexcept>

namespace talvio {

// The kinds of window operation, in their fixed order.
enum class WindowOpKind {
  titleBarHidden,
  controlButtonsVisible,
  resizable,
  hasShadow,
  overFullScreen,
  minimumSize,
  position,
  contentPosition,
  contentSize,
  center,
  toggleMaximise,
  restore
};

// One change to a native window: a flag for the five flag kinds; x and y the
// position or the width and height (logical pixels, screen space); plain values
// only, so a list of them can cross to another thread.
struct WindowOp {
  WindowOpKind kind = WindowOpKind::center;
  bool flag = false;
  double x = 0;
  double y = 0;

  static WindowOp center() { return {WindowOpKind::center}; }
  static WindowOp toggleMaximise() { return {WindowOpKind::toggleMaximise}; }
  static WindowOp restore() { return {WindowOpKind::restore}; }
  static WindowOp flagged(WindowOpKind kind, bool on) { return {kind, on}; }
  static WindowOp sized(WindowOpKind kind, double x, double y) { return {kind, false, x, y}; }

  bool operator==(const WindowOp&) const = default;
  std::size_t hash() const;
  // "size 880x560", "title bar hidden", "resizable off".
  QString toString() const;
};

// Trace lines of the call-window stack; off in this build.
struct CallWindowTrace {
  static constexpr bool enabled = false;
};

// A window edge box in screen coordinates.
struct WindowEdges {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};

// Where the frame's corner must go so that the content's corner lands on
// `point`; the point itself when either box is empty (or not a number) or the
// content is not inside the frame.
QPointF frameOriginFor(QPointF point, const WindowEdges& content, const WindowEdges& frame);

// An operation that could not be applied.
class WindowOpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A window this code does not own: operations are applied to it, nothing closes it.
class BorrowedNativeWindow {
 public:
  explicit BorrowedNativeWindow(QWindow* window) : window_(window) {}
  // Throws WindowOpError when the window is gone or the values are not usable.
  void apply(const WindowOp& op);

 private:
  QPointer<QWindow> window_;
};

// Applies each operation in order; a failing one is logged and skipped.
// Returns how many failed.
int applyWindowOps(BorrowedNativeWindow& window, const QList<WindowOp>& ops);

// The desktop's id of a top-level window of this process (its native window
// id), and the window for such an id.
qint64 nativeWindowId(QWindow* window);
QWindow* windowForNativeId(qint64 id);
// The top-level widget whose window `window` is, if any. (A widget whose flags
// changed while hidden is no longer found by its native id.)
class QWidget* widgetOfWindow(const QWindow* window);

// Applies `ops` to the window with the native id `handle` and gives the number
// that failed; fails when there is no such window. Qt's windows belong to the
// UI thread, so the list runs there, at the next turn of the event loop, and
// the caller awaits it without blocking.
QCoro::Task<int> runWindowOpsInBackground(qint64 handle, QList<WindowOp> ops);

}  // namespace talvio

template <>
struct std::hash<talvio::WindowOp> {
  std::size_t operator()(const talvio::WindowOp& op) const noexcept { return op.hash(); }
};
