/*
 * Places one bubble in a full-width row. The width is worked out from the row's width first, and
 * the height then follows from the bubble at that width, both when a layout asks and when the
 * bubble is placed.
 */
#include "core/widgets/tl_message_bubble_row.h"

#include "core/widgets/tl_message_bubble.h"

#include <QEvent>

#include <algorithm>

namespace talvio {

TlMessageBubbleRow::TlMessageBubbleRow(TlMessageBubble* bubble, std::optional<int> maxWidth, QWidget* parent)
    : QWidget(parent), bubble_(bubble), maxWidth_(maxWidth) {
  // Its height follows its width: a layout clips a fixed-height item to its
  // size hint, the bubble's unwrapped height, and would cut a wrapped text.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  bubble_->setParent(this);
}

int TlMessageBubbleRow::bubbleWidth(int rowWidth) const {
  int room = int(std::max(0, rowWidth - 2 * sidePadding) * maxFraction);
  if (maxWidth_) room = std::min(room, *maxWidth_);
  // The lower bound is capped at room because std::clamp needs its bounds in order. A 400 px row
  // leaves int(384 * 0.76) = 291, so a 132 px bubble keeps its width and a 500 px one gets 291.
  return std::clamp(bubble_->sizeHint().width(), std::min(bubble_->minimumSizeHint().width(), room), room);
}

QSize TlMessageBubbleRow::sizeHint() const {
  const QSize bubble = bubble_->sizeHint();
  return {int(bubble.width() / maxFraction) + 2 * sidePadding, bubble.height()};
}

int TlMessageBubbleRow::heightForWidth(int width) const { return bubble_->heightForWidth(bubbleWidth(width)); }

void TlMessageBubbleRow::placeBubble() {
  const int w = bubbleWidth(width());
  // Right-to-left swaps the sides: a sent bubble then sits at the left edge.
  const bool atEnd = bubble_->config().outgoing != (layoutDirection() == Qt::RightToLeft);
  const int x = atEnd ? width() - sidePadding - w : sidePadding;
  bubble_->setGeometry(x, 0, w, bubble_->heightForWidth(w));
}

void TlMessageBubbleRow::resizeEvent(QResizeEvent* event) {
  placeBubble();
  QWidget::resizeEvent(event);
}

void TlMessageBubbleRow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LayoutDirectionChange) placeBubble();
  QWidget::changeEvent(event);
}

}  // namespace talvio
