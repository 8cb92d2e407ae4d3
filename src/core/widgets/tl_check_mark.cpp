/*
 * Draws a fixed-size check box whose look depends on two flags and the theme colours, both read
 * again at each repaint. It adds no input handling, so the selection changes through
 * setSelected(), which asks for the repaint.
 */
#include "core/widgets/tl_check_mark.h"

#include "core/theme/talvio_icons.h"
#include <QPainter>

namespace talvio {

TlCheckMark::TlCheckMark(bool selected, bool enabled, QWidget* parent)
    : KitWidget(parent), selected_(selected), enabled_(enabled) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFixedSize(boxSize, boxSize);
  setExcludedFromAccessibility(true);
}

void TlCheckMark::paintEvent(QPaintEvent*) {
  const auto c = colors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The stroke's middle runs 1 px inside the box so the 2 px border stays within it.
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  if (selected_) {
    // A disabled box that is selected keeps its fill and tick in muted colours, so it still reads
    // as checked.
    const QColor fill = enabled_ ? c.brand600 : c.inkMuted;
    painter.setPen(QPen(fill, 2));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 4, 4);
    TalvioIcons::paint(painter, QRectF(rect()), tlIcon("check"), enabled_ ? c.onBrand : c.surface, 16);
  } else {
    painter.setPen(QPen(enabled_ ? c.borderStrong : c.border, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, 4, 4);
  }
}

}  // namespace talvio
