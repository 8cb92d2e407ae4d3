/*
 * Measures and paints a one-line text button for media bubbles; sizeHint and paintEvent share
 * bubbleLinkStyle, so the fixed size matches the text that is drawn.
 */
#include "features/media/presentation/bubble_link.h"

#include "core/domain/width_class.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/text_block.h"

#include <QPainter>

#include <cmath>

namespace talvio {

namespace {

TextStyle bubbleLinkStyle() { return TalvioTypography::small().withWeight(600); }

}  // namespace

BubbleLink::BubbleLink(QString label, QColor color, std::function<void()> onTap, bool underline, QString key,
                       QWidget* parent)
    : TlTapTarget(parent, FocusRingOptions{6, false, 2, true}),
      label_(std::move(label)),
      color_(color),
      underline_(underline) {
  setKey(key);
  setOnTap(std::move(onTap));
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BubbleLink::sizeHint() const {
  const bool twoPane = WidthClassContext::widthClass(*this).isTwoPane();
  const double text = textWidth(label_, bubbleLinkStyle());
  // Rounded up so that a fraction of a pixel does not cut the label: a text 40.3 wide gives 41 + 8
  // = 49.
  return QSize(int(std::ceil(text)) + 8, twoPane ? 40 : 44);
}

void BubbleLink::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintHighlight(painter, rect(), 6);
  const TextStyle style = bubbleLinkStyle();
  drawTextLine(painter, QRectF(rect()), label_, style, color_, Qt::AlignCenter);
  if (underline_) {
    const double text = std::min<double>(textWidth(label_, style), width());
    // Places the line just below the centred text: at 44 px height and a 13 px size it lies at 22
    // + 6.5 + 1 = 29.5.
    const double baseline = height() / 2.0 + style.size / 2.0 + 1;
    painter.setPen(QPen(color_, 1));
    painter.drawLine(QPointF((width() - text) / 2, baseline), QPointF((width() + text) / 2, baseline));
  }
}

}  // namespace talvio
