/*
 * Paints a themed rectangle in layers: the fill, a border outline if the corners are rounded, and
 * the one pixel rule last so that the fill cannot cover it.
 */
#include "features/people/presentation/people_surface.h"

#include "core/theme/theme_scope.h"

#include <QPainter>
#include <QPainterPath>

namespace talvio {

PeopleSurface::PeopleSurface(std::optional<ColorRole> fill, Rule rule, int radius, QWidget* parent)
    : KitContainer(parent), fill_(fill), rule_(rule), radius_(radius) {}

PeopleSurface* PeopleSurface::divider(QWidget* parent) {
  auto* line = new PeopleSurface(ColorRole::border, Rule::none, 0, parent);
  line->setFixedHeight(1);
  return line;
}

void PeopleSurface::paintEvent(QPaintEvent*) {
  const TalvioColors colors = TalvioColorsContext::colors(this);
  QPainter painter(this);
  // Only rounded corners need smoothing; straight edges stay sharp without it.
  painter.setRenderHint(QPainter::Antialiasing, radius_ > 0);
  if (fill_) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.fillPath(path, colors.role(*fill_));
    if (radius_ > 0) {
      painter.setPen(QPen(colors.border, 1));
      painter.drawPath(path);
    }
  }
  if (rule_ == Rule::top) painter.fillRect(QRect(0, 0, width(), 1), colors.border);
  // The last pixel row is height() - 1: on a surface 40 px high the rule fills row 39.
  if (rule_ == Rule::bottom) painter.fillRect(QRect(0, height() - 1, width(), 1), colors.border);
}

}  // namespace talvio
