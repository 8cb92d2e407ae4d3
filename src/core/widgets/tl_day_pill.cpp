#include "core/widgets/tl_day_pill.h"

#include "core/theme/text_block.h"

#include <QPainter>

#include <cmath>

namespace talvio {

TlDayPill::TlDayPill(QString label, QWidget* parent) : KitWidget(parent), label_(std::move(label)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TlDayPill::sizeHint() const {
  const double width = textWidth(label_, TalvioTypography::caption()) + 16;
  return {int(std::ceil(width)), 20};
}

void TlDayPill::paintEvent(QPaintEvent*) {
  const auto c = colors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(c.surfaceSunken);
  const double radius = height() / 2.0;
  painter.drawRoundedRect(QRectF(rect()), radius, radius);
  drawTextLine(painter, QRectF(rect()).adjusted(8, 2, -8, -2), label_, TalvioTypography::caption(), c.inkMuted,
               Qt::AlignCenter);
}

}  // namespace talvio
