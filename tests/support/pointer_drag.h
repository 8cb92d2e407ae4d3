#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

namespace talvio {

// A left-button drag over `widget`, from `from` (widget coordinates) by `dx`
// horizontally, in moves of at most 10 px, then the release: what a mouse
// sends to the widget it pressed.
inline void dragPointer(QWidget* widget, QPoint from, int dx) {
  const auto send = [widget](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
  };
  send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  QPoint at = from;
  for (int moved = 0; moved != dx;) {
    const int step = std::clamp(dx - moved, -10, 10);
    moved += step;
    at.rx() += step;
    send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
  }
  send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

}  // namespace talvio
