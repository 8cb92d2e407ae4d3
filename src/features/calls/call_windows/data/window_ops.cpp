/*
 * Turns a batch of window changes into Qt calls on a window known by its native id. A batch waits
 * one event-loop turn, has its id looked up among the application's windows, and then runs its
 * operations in list order. Each operation acts on the QWidget that owns the window if there is
 * one, and on the QWindow itself otherwise. The window's "talvioResizable" property carries state
 * between operations: a resizable change writes it and later size changes read it.
 */
#include "features/calls/call_windows/data/window_ops.h"

#include "core/diagnostics/developer_log.h"
#include "core/utils/hash_combine.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <coroutine>

namespace talvio {

namespace {

QString windowOpFlagText(const char* word, bool on) {
  return QLatin1String(word) + (on ? QStringLiteral(" on") : QStringLiteral(" off"));
}

QString windowOpNumber(double value) { return QString::number(std::llround(value)); }

bool windowEdgesEmpty(const WindowEdges& box) {
  // A comparison with NaN is false, so a NaN box counts as empty.
  return !(box.left < box.right) || !(box.top < box.bottom);
}

// Right and bottom lie one past the last pixel, unlike QRect::right() and bottom(): left 100 with
// width 300 gives 400, not 399. A rect of zero width therefore has equal edges and counts as
// empty.
WindowEdges windowEdgesOf(const QRect& rect) {
  return {double(rect.left()), double(rect.top()), double(rect.left() + rect.width()),
          double(rect.top() + rect.height())};
}

// Must run before std::lround, whose result for NaN or infinity is unspecified.
void windowOpRequireUsable(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) throw WindowOpError("not a usable value");
}

// Resumes at the next turn of the UI thread's event loop.
struct WindowOpsTurn {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) const {
    // With qApp as context the resumption runs on the application's thread, and is dropped if the
    // application object goes first.
    QTimer::singleShot(0, qApp, [handle] { handle.resume(); });
  }
  void await_resume() const noexcept {}
};

// Flags of a widget's window go through the widget, which keeps its own copy;
// a widget window hides when its flags change, so a shown one is shown again.
void setWindowOpFlag(QWindow* window, Qt::WindowType flag, bool on) {
  if (QWidget* widget = widgetOfWindow(window)) {
    // Leaving early when nothing changes spares a visible window the hide and show.
    if (widget->windowFlags().testFlag(flag) == on) return;
    const bool shown = widget->isVisible();
    widget->setWindowFlag(flag, on);
    if (shown) widget->show();
    return;
  }
  window->setFlag(flag, on);
}

}  // namespace

std::size_t WindowOp::hash() const {
  // Doubles hash by value, so 0.0 and -0.0 (equal) must hash alike.
  return hashValues(int(kind), flag, x == 0 ? 0.0 : x, y == 0 ? 0.0 : y);
}

// The warning in applyWindowOps puts this after "could not ". Numbers are rounded, so 319.6 by 480
// reads "size 320x480".
QString WindowOp::toString() const {
  switch (kind) {
    case WindowOpKind::titleBarHidden:
      return flag ? QStringLiteral("title bar hidden") : QStringLiteral("title bar");
    case WindowOpKind::controlButtonsVisible:
      return windowOpFlagText("buttons", flag);
    case WindowOpKind::resizable:
      return windowOpFlagText("resizable", flag);
    case WindowOpKind::hasShadow:
      return windowOpFlagText("shadow", flag);
    case WindowOpKind::overFullScreen:
      return windowOpFlagText("over full screen", flag);
    case WindowOpKind::minimumSize:
      return QStringLiteral("minimum size ") + windowOpNumber(x) + QLatin1Char('x') + windowOpNumber(y);
    case WindowOpKind::position:
      return QStringLiteral("position ") + windowOpNumber(x) + QLatin1Char(',') + windowOpNumber(y);
    case WindowOpKind::contentPosition:
      return QStringLiteral("content position ") + windowOpNumber(x) + QLatin1Char(',') + windowOpNumber(y);
    case WindowOpKind::contentSize:
      return QStringLiteral("size ") + windowOpNumber(x) + QLatin1Char('x') + windowOpNumber(y);
    case WindowOpKind::center:
      return QStringLiteral("centre");
    case WindowOpKind::toggleMaximise:
      return QStringLiteral("maximise or restore");
    case WindowOpKind::restore:
      return QStringLiteral("restore");
  }
  return {};
}

// Gives the frame origin that puts the content's top left at `point`. With the frame at 100,100
// and the content at 108,130, asking for 500,300 gives 492,270. If either box is empty or the
// content sticks out of the frame, the offset can't be relied on and `point` comes back unchanged.
QPointF frameOriginFor(QPointF point, const WindowEdges& content, const WindowEdges& frame) {
  if (windowEdgesEmpty(frame) || windowEdgesEmpty(content)) return point;
  // Shared edges pass, so a window without decoration, whose boxes are equal, gets a zero offset.
  const bool inside = frame.left <= content.left && frame.top <= content.top && content.right <= frame.right &&
                      content.bottom <= frame.bottom;
  if (!inside) return point;
  return point - QPointF(content.left - frame.left, content.top - frame.top);
}

void BorrowedNativeWindow::apply(const WindowOp& op) {
  QWindow* window = window_.data();
  if (!window) throw WindowOpError("the window is gone");
  // A widget's window takes sizes through its widget, which keeps its own limits.
  QWidget* widget = widgetOfWindow(window);
  const auto setMinimum = [&](QSize size) {
    if (widget) {
      widget->setMinimumSize(size);
    } else {
      window->setMinimumSize(size);
    }
  };
  const auto setMaximum = [&](QSize size) {
    if (widget) {
      widget->setMaximumSize(size);
    } else {
      window->setMaximumSize(size);
    }
  };
  // Both branches take the origin of the frame, decoration included; QWindow::setPosition would
  // place the content there instead.
  const auto moveFrame = [&](QPoint origin) {
    if (widget) {
      widget->move(origin);
    } else {
      window->setFramePosition(origin);
    }
  };
  const auto states = [&] { return widget ? widget->windowState() : window->windowStates(); };
  const auto setStates = [&](Qt::WindowStates next) {
    if (widget) {
      widget->setWindowState(next);
    } else {
      window->setWindowStates(next);
    }
  };
  switch (op.kind) {
    case WindowOpKind::titleBarHidden:
      setWindowOpFlag(window, Qt::FramelessWindowHint, op.flag);
      return;
    case WindowOpKind::controlButtonsVisible: {
      // In one change: Qt drops a hidden title bar whenever it sees custom
      // hints together with minimise or maximise buttons.
      const Qt::WindowFlags buttons =
          Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
      const Qt::WindowFlags current = widget ? widget->windowFlags() : window->flags();
      // Clears all three button bits before adding back the wanted ones, and leaves other flags,
      // such as a frameless hint, as they were.
      const Qt::WindowFlags next = (current & ~buttons) | Qt::CustomizeWindowHint | (op.flag ? buttons : Qt::WindowFlags());
      if (next == current) return;
      if (widget) {
        const bool shown = widget->isVisible();
        widget->setWindowFlags(next);
        if (shown) widget->show();
      } else {
        window->setFlags(next);
      }
      return;
    }
    case WindowOpKind::resizable:
      // A window the user cannot resize is one whose minimum and maximum are its size.
      window->setProperty("talvioResizable", op.flag);
      if (op.flag) {
        setMaximum(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
      } else {
        setMinimum(window->size());
        setMaximum(window->size());
      }
      return;
    case WindowOpKind::hasShadow:
      // Inverted, because the Qt flag means the absence of a shadow.
      setWindowOpFlag(window, Qt::NoDropShadowWindowHint, !op.flag);
      return;
    case WindowOpKind::overFullScreen:
      // Whether a window stays over full-screen ones is the window manager's
      // choice on Linux; a window kept on top is the closest ask.
      setWindowOpFlag(window, Qt::WindowStaysOnTopHint, op.flag);
      return;
    case WindowOpKind::minimumSize:
      windowOpRequireUsable(op.x, op.y);
      setMinimum(QSize(int(std::lround(op.x)), int(std::lround(op.y))));
      return;
    case WindowOpKind::position:
      windowOpRequireUsable(op.x, op.y);
      moveFrame(QPoint(int(std::lround(op.x)), int(std::lround(op.y))));
      return;
    case WindowOpKind::contentPosition: {
      windowOpRequireUsable(op.x, op.y);
      const QPointF origin = frameOriginFor(QPointF(op.x, op.y), windowEdgesOf(window->geometry()),
                                            windowEdgesOf(window->frameGeometry()));
      moveFrame(origin.toPoint());
      return;
    }
    case WindowOpKind::contentSize: {
      windowOpRequireUsable(op.x, op.y);
      // Tested before rounding, so even -0.4, which would round to 0, is refused. Zero itself
      // passes.
      if (op.x < 0 || op.y < 0) throw WindowOpError("a negative size");
      const QSize size(int(std::lround(op.x)), int(std::lround(op.y)));
      const QVariant resizable = window->property("talvioResizable");
      // The property is invalid until a resizable operation has run, and such a window keeps its
      // limits. For a fixed window the limits must move before the resize: held at 320x200, a
      // resize to 640x480 would be clamped back to 320x200.
      if (resizable.isValid() && !resizable.toBool()) {
        setMinimum(size);
        setMaximum(size);
      }
      if (widget) {
        widget->resize(size);
      } else {
        window->resize(size);
      }
      return;
    }
    case WindowOpKind::center: {
      QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
      if (!screen) throw WindowOpError("no screen");
      QRect frame = window->frameGeometry();
      // Moves the frame without changing its size. In an available area of 1920x1040 at 0,0, a
      // 400x300 frame lands with its top left at 760,370.
      frame.moveCenter(screen->availableGeometry().center());
      moveFrame(frame.topLeft());
      return;
    }
    case WindowOpKind::toggleMaximise:
      if (states() & Qt::WindowMaximized) {
        setStates(states() & ~Qt::WindowMaximized);
      } else {
        // Minimised is cleared too, since a window holding both states would stay minimised.
        setStates((states() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
      }
      return;
    case WindowOpKind::restore:
      // Other states, such as full screen, are kept.
      setStates(states() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
      return;
  }
}

// One failure doesn't stop the rest: if the second of three operations throws, the first and third
// still apply and the result is 1.
int applyWindowOps(BorrowedNativeWindow& window, const QList<WindowOp>& ops) {
  int failed = 0;
  for (const WindowOp& op : ops) {
    try {
      window.apply(op);
    } catch (...) {
      ++failed;
      developerLog(QStringLiteral("talvio.calls.window"), LogLevel::warning, QStringLiteral("could not ") + op.toString(),
                   std::current_exception());
    }
  }
  return failed;
}

QWidget* widgetOfWindow(const QWindow* window) {
  // Without this test, null would match the first widget that has no window handle yet.
  if (!window) return nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->windowHandle() == window) return widget;
  }
  return nullptr;
}

// winId() creates the native window if there is none. Zero stands for no window, and
// windowForNativeId refuses it.
qint64 nativeWindowId(QWindow* window) { return window ? qint64(window->winId()) : 0; }

QWindow* windowForNativeId(qint64 id) {
  if (id == 0) return nullptr;
  for (QWindow* window : QGuiApplication::allWindows()) {
    // Only windows that already have a native window: asking others would make one.
    if (window->handle() && qint64(window->winId()) == id) return window;
  }
  return nullptr;
}

// The operations run on the UI thread, merely a turn later. Both parameters are taken by value, so
// they outlive the suspension. The lookup comes after the wait, so a window closed meanwhile fails
// the whole batch with an exception, whereas a failing operation just adds to the returned count.
QCoro::Task<int> runWindowOpsInBackground(qint64 handle, QList<WindowOp> ops) {
  co_await WindowOpsTurn{};
  QWindow* window = windowForNativeId(handle);
  if (!window) throw WindowOpError("no window with that id");
  BorrowedNativeWindow borrowed(window);
  co_return applyWindowOps(borrowed, ops);
}

}  // namespace talvio
