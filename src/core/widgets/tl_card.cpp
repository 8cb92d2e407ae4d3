#include "core/widgets/tl_card.h"

#include "core/theme/theme_scope.h"

#include <QPainter>

namespace talvio {

void TlCard::paintFrame(QPainter& painter, const QRect& rect, const QColor& border, const QColor& fill) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(border, 1));
  painter.setBrush(fill);
  // Half a pixel in, so the 1 px line falls on whole pixels.
  painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 15.5, 15.5);
  painter.restore();
}

void TlCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const auto c = TalvioColorsContext::colors(this);
  paintFrame(painter, rect(), c.border, c.surface);
}

}  // namespace talvio
