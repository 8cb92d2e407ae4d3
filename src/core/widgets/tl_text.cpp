#include "core/widgets/tl_text.h"

#include <QPainter>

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
  update();
}

void TlText::changed() {
  updateGeometry();
  update();
}

TextBlock TlText::block(double width) const {
  TextBlock block(text_, style_);
  block.setMaxLines(maxLines_);
  block.setOverflow(TextOverflow::ellipsis);
  block.setAlignment(alignment_);
  block.layout(width);
  return block;
}

int TlText::heightForWidth(int width) const { return int(std::ceil(block(width).size().height())); }

QSize TlText::sizeHint() const {
  const TextBlock one = block(-1);
  return {int(std::ceil(one.naturalWidth())), int(std::ceil(one.size().height()))};
}

QSize TlText::minimumSizeHint() const { return {0, int(std::ceil(style_.lineHeight()))}; }

void TlText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor color = colors().role(color_);
  block(width()).draw(painter, QPointF(0, 0), color);
}

}  // namespace talvio
