#include "core/widgets/tl_text.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace talvio {

TlText::TlText(QString text, TextStyle style, ColorRole color, QWidget* parent)
    : KitWidget(parent), text_(std::move(text)), style_(std::move(style)), color_(color) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void TlText::setText(QString text) {
  text_ = std::move(text);
  changed();
  notifyAccessibleChange();
}

void TlText::setStyle(TextStyle style) {
  style_ = std::move(style);
  changed();
}

void TlText::setColorRole(ColorRole color) {
  color_ = color;
  update();
}

void TlText::setMaxLines(int maxLines) {
  maxLines_ = maxLines;
  changed();
}

void TlText::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  laidOut_.clear();
  naturalWidth_.reset();
  update();
}

void TlText::changed() {
  laidOut_.clear();
  naturalWidth_.reset();
  updateGeometry();
  update();
}

bool TlText::event(QEvent* event) {
  // A font registered or replaced later lays the same text out differently.
  if (event->type() == QEvent::ApplicationFontChange) changed();
  return KitWidget::event(event);
}

const TextBlock& TlText::block(double width) const {
  const auto found = std::find_if(laidOut_.begin(), laidOut_.end(),
                                  [width](const LaidOut& entry) { return entry.width == width; });
  if (found != laidOut_.end()) {
    // The most recent first, so the oldest is the one dropped.
    std::rotate(laidOut_.begin(), found, found + 1);
    return laidOut_.front().block;
  }
  TextBlock block(text_, style_);
  block.setMaxLines(maxLines_);
  block.setOverflow(TextOverflow::ellipsis);
  block.setAlignment(alignment_);
  block.layout(width);
  if (laidOut_.size() == keptLayouts) laidOut_.pop_back();
  laidOut_.insert(laidOut_.begin(), LaidOut{width, std::move(block)});
  return laidOut_.front().block;
}

// A layout may offer more than the widest the text may be (an aligned item):
// the height is that of the width it will really get.
int TlText::heightForWidth(int width) const {
  return int(std::ceil(block(std::min(width, maximumWidth())).size().height()));
}

QSize TlText::sizeHint() const {
  const TextBlock& one = block(-1);
  if (!naturalWidth_) naturalWidth_ = one.naturalWidth();
  return {int(std::ceil(*naturalWidth_)), int(std::ceil(one.size().height()))};
}

QSize TlText::minimumSizeHint() const { return {0, int(std::ceil(style_.lineHeight()))}; }

void TlText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor color = colors().role(color_);
  block(width()).draw(painter, QPointF(0, 0), color);
}

}  // namespace talvio
