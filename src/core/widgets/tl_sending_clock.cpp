/*
 * Draws a small clock on a 24-unit grid and turns its hands by the value of a LoopState. Each tick
 * of the loop asks for a repaint, and paintEvent reads the value once, so both hands show the same
 * moment.
 */
#include "core/widgets/tl_sending_clock.h"

#include "core/widgets/loop_state.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace talvio {

namespace {

// (x, y) turned by t turns; clockwise on the screen.
QPointF turned(QPointF v, double turns) {
  const double a = 2 * std::numbers::pi * turns;
  return {v.x() * std::cos(a) - v.y() * std::sin(a), v.x() * std::sin(a) + v.y() * std::cos(a)};
}

}  // namespace

TlSendingClock::TlSendingClock(QColor color, QWidget* parent)
    : KitWidget(parent), color_(color), loop_(new LoopState(periodMs, this)) {
  setFixedSize(16, 16);
  setExcludedFromAccessibility(true);
  connect(loop_, &LoopState::ticked, this, qOverload<>(&QWidget::update));
}

void TlSendingClock::setColor(QColor color) {
  if (color == color_) return;
  color_ = color;
  update();
}

// Six turns per loop: at 0.25 the hand has made 1.5 turns, fmod leaves 0.5, and it points straight
// down to (12, 17.5).
QPointF TlSendingClock::longHand(double v) { return QPointF(12, 12) + turned({0, -5.5}, std::fmod(v * 6, 1.0)); }

QPointF TlSendingClock::shortHand(double v) { return QPointF(12, 12) + turned({3, 2}, std::fmod(v, 1.0)); }

void TlSendingClock::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double unit = std::min(width(), height()) / 24.0;
  painter.scale(unit, unit);
  painter.setPen(QPen(color_, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawEllipse(QPointF(12, 12), 9, 9);
  const double v = loop_->value();
  painter.drawLine(QPointF(12, 12), longHand(v));
  painter.drawLine(QPointF(12, 12), shortHand(v));
}

}  // namespace talvio
