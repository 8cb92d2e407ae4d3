/*
 * Turns mouse, keyboard and accessibility presses into a call of onTap_, and tracks hover and
 * press for the highlight that subclasses paint. refresh brings focus policy, cursor and pressed
 * state in line with whether a tap is set, so it must run after each change to onTap_ or
 * inertCursor_.
 */
#include "core/widgets/tl_tap_target.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace talvio {

TlTapTarget::TlTapTarget(QWidget* parent, FocusRingOptions ring) : KitWidget(parent) {
  setAttribute(Qt::WA_Hover);
  ring_ = new FocusRing(this, ring);
  refresh();
}

void TlTapTarget::setOnTap(std::function<void()> onTap) {
  onTap_ = std::move(onTap);
  refresh();
}

void TlTapTarget::setHighlightCorners(double top, double bottom) {
  topCorner_ = top;
  bottomCorner_ = bottom;
  update();
}

void TlTapTarget::setInertCursor(Qt::CursorShape shape) {
  inertCursor_ = shape;
  refresh();
}

void TlTapTarget::setHighlightRole(ColorRole role) {
  highlight_ = role;
  update();
}

void TlTapTarget::refresh() {
  setFocusPolicy(interactive() ? Qt::StrongFocus : Qt::NoFocus);
  // The NoFocus policy alone does not take away a focus already held.
  if (!interactive() && hasFocus()) clearFocus();
  setCursor(interactive() ? Qt::PointingHandCursor : inertCursor_);
  // Drops a press in progress, so its release does not count as a tap.
  if (!interactive()) pressed_ = false;
  update();
  notifyAccessibleChange();
}

// A radius above 0 wins over the corners from setHighlightCorners; with neither, the highlight is
// a plain rectangle.
void TlTapTarget::paintHighlight(QPainter& painter, const QRectF& rect, double radius) const {
  if (!interactive() || !(hovered_ || pressed_)) return;
  QPainterPath path;
  if (radius > 0) {
    path.addRoundedRect(rect, radius, radius);
  } else if (topCorner_ > 0 || bottomCorner_ > 0) {
    const double t = topCorner_, b = bottomCorner_;
    // Runs clockwise from the left edge. arcTo measures angles counter-clockwise from three
    // o'clock, so 180 with a sweep of -90 leads from the left edge to the top.
    path.moveTo(rect.left(), rect.top() + t);
    path.arcTo(QRectF(rect.left(), rect.top(), 2 * t, 2 * t), 180, -90);
    path.lineTo(rect.right() - t, rect.top());
    path.arcTo(QRectF(rect.right() - 2 * t, rect.top(), 2 * t, 2 * t), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - b);
    path.arcTo(QRectF(rect.right() - 2 * b, rect.bottom() - 2 * b, 2 * b, 2 * b), 0, -90);
    path.lineTo(rect.left() + b, rect.bottom());
    path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * b, 2 * b, 2 * b), 270, -90);
    path.closeSubpath();
  } else {
    path.addRect(rect);
  }
  painter.fillPath(path, colors().role(highlight_));
}

void TlTapTarget::enterEvent(QEnterEvent* event) {
  // Tracked even while inert, so a tap set under the pointer shows the highlight at once.
  hovered_ = true;
  update();
  KitWidget::enterEvent(event);
}

void TlTapTarget::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  KitWidget::leaveEvent(event);
}

void TlTapTarget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !interactive()) {
    event->ignore();
    return;
  }
  pressed_ = true;
  update();
}

void TlTapTarget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) {
    event->ignore();
    return;
  }
  // The state is settled before the tap, which may delete this widget; nothing may touch members
  // after it.
  pressed_ = false;
  update();
  if (rect().contains(event->position().toPoint())) tap();
}

void TlTapTarget::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Auto-repeats are passed on, so a held key taps once.
  if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && interactive() &&
      !event->isAutoRepeat()) {
    tap();
    return;
  }
  KitWidget::keyPressEvent(event);
}

bool TlTapTarget::accessiblePress() {
  if (!interactive()) return false;
  tap();
  return true;
}

void TlTapTarget::tap() {
  // The tap may delete this control; run a copy.
  auto action = onTap_;
  if (action) action();
}

}  // namespace talvio
