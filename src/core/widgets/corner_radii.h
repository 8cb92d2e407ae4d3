#pragma once

#include <QPainterPath>
#include <QRectF>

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
};

// A rectangle with its own radius at each corner, mirrored for right-to-left text.
QPainterPath roundedPath(const QRectF& rect, const CornerRadii& radii, Qt::LayoutDirection direction);

}  // namespace talvio
