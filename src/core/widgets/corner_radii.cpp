/*
 * Builds a rectangle outline with a separate radius at each corner, and paints a bordered box as
 * two such outlines filled one over the other.
 */
#include "core/widgets/corner_radii.h"

#include <algorithm>

namespace talvio {

QPainterPath roundedPath(const QRectF& rect, const CornerRadii& radii, Qt::LayoutDirection direction) {
  const bool rtl = direction == Qt::RightToLeft;
  // Half the shorter side is the largest radius at which neighbouring arcs still fit: in a 40 by
  // 20 rectangle a radius of 18 becomes 10.
  const double limit = std::min(rect.width(), rect.height()) / 2;
  const auto clamp = [limit](double r) { return std::clamp(r, 0.0, limit); };
  const double tl = clamp(rtl ? radii.topEnd : radii.topStart);
  const double tr = clamp(rtl ? radii.topStart : radii.topEnd);
  const double br = clamp(rtl ? radii.bottomStart : radii.bottomEnd);
  const double bl = clamp(rtl ? radii.bottomEnd : radii.bottomStart);
  QPainterPath path;
  path.moveTo(rect.left() + tl, rect.top());
  path.lineTo(rect.right() - tr, rect.top());
  // Qt counts arc angles counter-clockwise from three o'clock, so starting at 90 with a sweep of
  // -90 runs clockwise from the top edge to the right edge.
  path.arcTo(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr, 90, -90);
  path.lineTo(rect.right(), rect.bottom() - br);
  path.arcTo(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br, 0, -90);
  path.lineTo(rect.left() + bl, rect.bottom());
  path.arcTo(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl, 270, -90);
  path.lineTo(rect.left(), rect.top() + tl);
  path.arcTo(rect.left(), rect.top(), 2 * tl, 2 * tl, 180, -90);
  path.closeSubpath();
  return path;
}

void fillBorderedBox(QPainter& painter, const QRectF& box, const CornerRadii& radii, Qt::LayoutDirection direction,
                     const QColor& border, const QColor& fill) {
  painter.fillPath(roundedPath(box, radii, direction), border);
  // Box and radii shrink together, 18 to 17 for example, so the border keeps its width around the
  // corners.
  painter.fillPath(roundedPath(box.adjusted(1, 1, -1, -1), radii.inset(1), direction), fill);
}

}  // namespace talvio
