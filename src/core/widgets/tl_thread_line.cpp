/*
 * Draws one centred, muted label whose height follows the width it is given: sizeHint,
 * heightForWidth and paintEvent each lay the text out anew through block(), so the measured height
 * and the drawn lines agree.
 */
#include "core/widgets/tl_thread_line.h"

#include "core/theme/text_block.h"

#include <QPainter>

#include <cmath>

namespace talvio {

namespace {

// 12 px on an 18 px line.
TextStyle lineStyle() {
  TextStyle style;
  style.size = 12;
  // The line height is a factor of the font size: 18 / 12 = 1.5.
  style.height = 18.0 / 12;
  return style;
}

TextBlock block(const QString& label, double width) {
  TextBlock text(label, lineStyle());
  text.setAlignment(Qt::AlignHCenter);
  text.layout(width);
  return text;
}

}  // namespace

TlThreadLine::TlThreadLine(QString label, QWidget* parent) : KitWidget(parent), label_(std::move(label)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Lets the cursor of what lies below show through.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize TlThreadLine::sizeHint() const {
  const TextBlock text = block(label_, -1);
  // Rounds up so that no fraction of a pixel is cut off: 80.2 wide becomes 81.
  return {int(std::ceil(text.size().width())), int(std::ceil(text.size().height()))};
}

int TlThreadLine::heightForWidth(int width) const { return int(std::ceil(block(label_, width).size().height())); }

void TlThreadLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  block(label_, width()).draw(painter, QPointF(0, 0), colors().inkMuted);
}

}  // namespace talvio
