/*
 * Measures and paints a one-line heading whose size hint and painting share the same text style
 * and insets.
 */
#include "core/widgets/tl_people_list_header.h"

#include "core/theme/text_block.h"

#include <QPainter>

#include <cmath>

namespace talvio {

namespace {

// 12 px semibold on a 16 px line, tabular figures, no letter spacing.
TextStyle headerStyle() { return TalvioTypography::caption().withLetterSpacing(0); }

}  // namespace

TlPeopleListHeader::TlPeopleListHeader(QString title, QWidget* parent) : KitWidget(parent), title_(std::move(title)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize TlPeopleListHeader::sizeHint() const {
  // The text width is rounded up so the last glyph is not cut, plus 16 px on both sides: 80.3
  // becomes 81 + 32 = 113. The height is 32.
  return {int(std::ceil(textWidth(title_, headerStyle()))) + 32, 12 + 16 + 4};
}

void TlPeopleListHeader::paintEvent(QPaintEvent*) {
  const auto c = colors();
  QPainter painter(this);
  painter.fillRect(rect(), c.surface);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // The side is chosen by hand from the layout direction.
  drawTextLine(painter, QRectF(16, 12, std::max(0, width() - 32), 16), title_, headerStyle(), c.inkMuted,
               (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

}  // namespace talvio
