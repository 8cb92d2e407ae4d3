#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

#include <algorithm>

namespace talvio {

// Corner radii named by text direction: start is left in left-to-right text.
struct CornerRadii {
  double topStart = 0;
  double topEnd = 0;
  double bottomEnd = 0;
  double bottomStart = 0;

  // The radii of a received and of a sent message bubble.
  static CornerRadii received() { return {18, 18, 18, 6}; }
  static CornerRadii sent() { return {18, 18, 6, 18}; }

  // The radii of the outline `by` inside this one, sharing its corners' centres.
  CornerRadii inset(double by) const {
    const auto in = [by](double radius) { return std::max(0.0, radius - by); };
    return {in(topStart), in(topEnd), in(bottomEnd), in(bottomStart)};
  }
};

// A rectangle with its own radius at each corner, mirrored for right-to-left text.
QPainterPath roundedPath(const QRectF& rect, const CornerRadii& radii, Qt::LayoutDirection direction);

// Fills `box` with the opaque `fill` inside a 1 px `border` that lies within
// the box. Two fills: stroking the curved outline antialiased costs far more.
void fillBorderedBox(QPainter& painter, const QRectF& box, const CornerRadii& radii, Qt::LayoutDirection direction,
                     const QColor& border, const QColor& fill);

}  // namespace talvio
