/*
 * Draws the switch and radio marks. The switch keeps one position from 0 to 1 that both its
 * colours and its thumb follow; setValue() moves it through the animation, or at once when motion
 * is reduced. The radio drawing is a static function on a given painter, so another widget can
 * draw the mark without a child widget.
 */
#include "core/widgets/tl_marks.h"

#include "core/domain/width_class.h"
#include "core/theme/talvio_motion.h"

#include <QPainter>

namespace talvio {

TlSwitchMark::TlSwitchMark(bool value, bool enabled, QWidget* parent)
    : KitWidget(parent), value_(value), enabled_(enabled), position_(value ? 1 : 0) {
  setExcludedFromAccessibility(true);
  setFixedSize(52, 32);
  animation_.setDuration(animationMs);
  animation_.setEasingCurve(QEasingCurve::Linear);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    position_ = v.toDouble();
    update();
  });
}

void TlSwitchMark::setValue(bool value) {
  if (value == value_) return;
  value_ = value;
  animation_.stop();
  const double target = value ? 1 : 0;
  if (TalvioMotion::reduced()) {
    position_ = target;
    update();
    return;
  }
  // Starting from the present position avoids a jump when the value flips midway: turned off at
  // 0.4, the thumb goes back from 0.4 to 0.
  animation_.setStartValue(position_);
  animation_.setEndValue(target);
  animation_.start();
}

void TlSwitchMark::setMarkEnabled(bool enabled) {
  enabled_ = enabled;
  update();
}

void TlSwitchMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!enabled_) painter.setOpacity(disabledAlpha);
  const auto c = colors();
  const double t = position_;
  const QColor fill = lerpColor(c.surface, c.brand600, t);
  const QColor line = lerpColor(c.borderStrong, c.brand600, t);
  const QColor thumb = lerpColor(c.borderStrong, c.onBrand, t);
  // Inset by half a pixel so the 1 px outline lies inside the 52 x 32 widget.
  const QRectF track(0.5, 0.5, 51, 31);
  painter.setPen(QPen(line, 1));
  painter.setBrush(fill);
  painter.drawRoundedRect(track, 15.5, 15.5);
  // Inside the 1 px border and 2 px padding the thumb travels from x 3 to x 25.
  const double x = 3 + 22 * t;
  painter.setPen(Qt::NoPen);
  painter.setBrush(thumb);
  painter.drawEllipse(QRectF(x, 4, 24, 24));
}

TlRadioMark::TlRadioMark(bool selected, QWidget* parent) : KitWidget(parent), selected_(selected) {
  setExcludedFromAccessibility(true);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TlRadioMark::setSelected(bool selected) {
  selected_ = selected;
  update();
}

// Without a context widget the larger mark is used.
int TlRadioMark::side(const QWidget* context) { return context && WidthClassContext::isTwoPane(*context) ? 20 : 22; }

void TlRadioMark::paint(QPainter& painter, QPointF center, int side, bool selected, const TalvioColors& colors) {
  // The painter may be in use by the caller, so its pen, brush and hints are put back at the end.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(selected ? colors.brand600 : colors.borderStrong, 2));
  painter.setBrush(Qt::NoBrush);
  // The 2 px pen reaches 1 px past the path: a side of 20 gives radius 9 and an outer edge at 10.
  const double r = side / 2.0 - 1;
  painter.drawEllipse(center, r, r);
  if (selected) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.brand600);
    painter.drawEllipse(center, 5.0, 5.0);
  }
  painter.restore();
}

void TlRadioMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, QRectF(rect()).center(), side(this), selected_, colors());
}

}  // namespace talvio
