/*
 * Draws the PIN progress as a fixed row of circles from two values, the filled count and the error
 * flag. Both change together through setState, which schedules the repaint and tells assistive
 * technology.
 */
#include "features/app_lock/presentation/pin_dots.h"

#include "l10n/app_localizations.h"

#include <QPainter>

namespace talvio {

namespace {
constexpr int kPinDotsDot = 16;
constexpr int kPinDotsGap = 16;
constexpr double border = 2;
}  // namespace

PinDots::PinDots(int length, QWidget* parent) : KitWidget(parent), length_(length) {
  setKey(QStringLiteral("pin.dots"));
  setFixedSize(sizeHint());
}

void PinDots::setState(int filled, bool error) {
  // An unchanged state returns early, so repeated redraws cause no repaint or accessibility
  // notice.
  if (filled == filled_ && error == error_) return;
  filled_ = filled;
  error_ = error;
  update();
  notifyAccessibleChange();
}

// Gaps lie only between dots: four dots take 4 * 16 + 3 * 16 = 112 px.
QSize PinDots::sizeHint() const { return {length_ * kPinDotsDot + (length_ - 1) * kPinDotsGap, kPinDotsDot}; }

QString PinDots::accessibleLabel() const { return texts().pinDotsLabel(filled_); }

void PinDots::paintEvent(QPaintEvent*) {
  const TalvioColors c = colors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < length_; ++i) {
    const bool isFilled = i < filled_;
    const QColor stroke = error_ ? c.danger : (isFilled ? c.brand600 : c.borderStrong);
    // The pen is centred on the outline, so a 14 px circle inset by 1 px fills 16 px.
    const QRectF circle(i * (kPinDotsDot + kPinDotsGap) + border / 2, border / 2, kPinDotsDot - border, kPinDotsDot - border);
    painter.setPen(QPen(stroke, border));
    painter.setBrush(isFilled ? QBrush(stroke) : QBrush(Qt::NoBrush));
    painter.drawEllipse(circle);
  }
}

}  // namespace talvio
