/*
 * Paints grey placeholder blocks from a fixed list of sizes, stacked upwards from the widget's
 * bottom edge and alternating between its two sides. blockRects turns the sizes into rectangles
 * for the current widget size and layout direction. paintEvent picks the corner radii by the same
 * even or odd index, so a block's shape matches its side.
 */
#include "core/widgets/tl_thread_skeleton.h"

#include "core/widgets/corner_radii.h"

#include <QPainter>

#include <algorithm>

namespace talvio {

namespace {

constexpr double kSpacing = 8;
constexpr double kMaxWidthShare = 0.76;

}  // namespace

TlThreadSkeleton::TlThreadSkeleton(QString label, bool wide, QWidget* parent)
    : KitWidget(parent), label_(std::move(label)), wide_(wide) {
  setLiveRegion(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

const std::vector<QSize>& TlThreadSkeleton::shapes(bool wide) {
  static const std::vector<QSize> twoPanes{{260, 44}, {180, 44}, {360, 68}, {300, 96}, {160, 44}, {240, 44}};
  static const std::vector<QSize> onePane{{220, 44}, {160, 44}, {260, 68}, {240, 96}, {140, 44}, {200, 44}, {180, 68}};
  return wide ? twoPanes : onePane;
}

std::vector<QRectF> TlThreadSkeleton::blockRects() const {
  const auto& list = shapes(wide_);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  std::vector<QRectF> rects(list.size());
  // Anchored at the bottom: lay out from the last block upwards.
  double bottom = height();
  for (int i = int(list.size()) - 1; i >= 0; --i) {
    // Narrow widgets cap the width: at 400 px a 360 px block shrinks to 0.76 * 400 = 304.
    const double w = std::min<double>(list[i].width(), kMaxWidthShare * width());
    const double h = list[i].height();
    const bool atStart = i % 2 == 0;
    const bool atLeft = atStart != rtl;
    rects[i] = QRectF(atLeft ? 0 : width() - w, bottom - h, w, h);
    // In a widget shorter than the stack the upper blocks get a negative y and are clipped.
    bottom -= h + kSpacing;
  }
  return rects;
}

QSize TlThreadSkeleton::sizeHint() const {
  int height = 0;
  for (const QSize& shape : shapes(wide_)) height += shape.height() + int(kSpacing);
  // The loop adds a gap after the last block too, so one is taken off: 340 + 6 * 8 - 8 = 380 for
  // the wide list.
  return {wide_ ? 480 : 320, height - int(kSpacing)};
}

void TlThreadSkeleton::paintEvent(QPaintEvent*) {
  const auto c = colors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto rects = blockRects();
  for (int i = 0; i < int(rects.size()); ++i) {
    const CornerRadii radii = i % 2 == 0 ? CornerRadii::received() : CornerRadii::sent();
    painter.fillPath(roundedPath(rects[i], radii, layoutDirection()), c.border);
  }
}

}  // namespace talvio
