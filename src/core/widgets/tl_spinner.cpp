/*
 * Draws a ring with a quarter arc and rotates the whole drawing by the loop's value, repainting on
 * each tick. Colours left unset are taken from the theme at each paint.
 */
#include "core/widgets/tl_spinner.h"

#include "core/widgets/loop_state.h"

#include <QPainter>

namespace talvio {

TlSpinner::TlSpinner(int size, QWidget* parent) : KitWidget(parent), size_(size), loop_(new LoopState(periodMs, this)) {
  setFixedSize(size, size);
  setExcludedFromAccessibility(true);
  connect(loop_, &LoopState::ticked, this, qOverload<>(&QWidget::update));
}

void TlSpinner::setTrackColor(std::optional<QColor> color) {
  trackColor_ = color;
  update();
}

void TlSpinner::setArcColor(std::optional<QColor> color) {
  arcColor_ = color;
  update();
}

void TlSpinner::paintEvent(QPaintEvent*) {
  const auto c = colors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Drawn on a 24-unit grid centred at (12, 12).
  const double unit = std::min(width(), height()) / 24.0;
  // The origin moves to the widget's centre first, so the rotation turns around it.
  painter.translate(width() / 2.0, height() / 2.0);
  painter.scale(unit, unit);
  // The value is a share of a turn: 0.25 turns the arc by 90 degrees, clockwise on the screen.
  painter.rotate(loop_->value() * 360.0);
  const QRectF circle(-9, -9, 18, 18);
  painter.setPen(QPen(trackColor_.value_or(c.border), 3, Qt::SolidLine, Qt::RoundCap));
  painter.drawEllipse(circle);
  painter.setPen(QPen(arcColor_.value_or(c.brand600), 3, Qt::SolidLine, Qt::RoundCap));
  // From the top, a quarter turn clockwise.
  painter.drawArc(circle, 90 * 16, -90 * 16);
}

}  // namespace talvio
