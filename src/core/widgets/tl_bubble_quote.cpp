/*
 * Paints a tinted box with an author line over a wrapped, shortened preview, and places an
 * optional thumbnail widget beside them. Padding, text column and height all follow from whether a
 * thumbnail exists, through a few small helpers shared by measuring and painting. The preview is
 * laid out anew for each height query and each paint; nothing is cached.
 */
#include "core/widgets/tl_bubble_quote.h"

#include "core/theme/text_block.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace talvio {

namespace {

constexpr int kMargin = 4;

TextStyle authorStyle() {
  TextStyle style;
  style.size = 13;
  style.weight = 600;
  style.height = 20.0 / 13;
  return style;
}

TextStyle previewStyle() { return authorStyle().withWeight(400); }

// The line limit and ellipsis are set before the layout, so the returned block's size is already
// that of the shortened text.
TextBlock previewBlock(const QString& text, int maxLines, double width) {
  TextBlock block(text, previewStyle());
  block.setMaxLines(maxLines);
  block.setOverflow(TextOverflow::ellipsis);
  block.layout(width);
  return block;
}

}  // namespace

TlBubbleQuote::TlBubbleQuote(QString author, QString preview, bool onBubbleOut, QWidget* thumbnail, QWidget* parent)
    : KitWidget(parent),
      author_(std::move(author)),
      preview_(std::move(preview)),
      onBubbleOut_(onBubbleOut),
      thumbnail_(thumbnail) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setExcludedFromAccessibility(true);
  if (thumbnail_) thumbnail_->setParent(this);
}

QMargins TlBubbleQuote::padding() const { return thumbnail_ ? QMargins(4, 4, 8, 4) : QMargins(8, 4, 8, 4); }

// With a thumbnail the column starts at 4 + 36 + 8 = 48, without one at 8.
double TlBubbleQuote::columnX() const { return padding().left() + (thumbnail_ ? thumbnailSize + 8 : 0); }

double TlBubbleQuote::columnHeight(double width) const {
  const double column = std::max(0.0, width - columnX() - padding().right());
  // The 20 is the author line, matching authorStyle's 13 × 20 / 13. The author stays on one line;
  // only the preview wraps.
  return 20 + previewBlock(preview_, previewMaxLines(), column).size().height();
}

QSize TlBubbleQuote::sizeHint() const {
  // Measures the preview unwrapped, so the hint asks for the width at which neither text has to
  // break.
  const double column = std::max(textWidth(author_, authorStyle()), textWidth(preview_, previewStyle()));
  const int width = int(std::ceil(columnX() + column + padding().right()));
  return {width, heightForWidth(width)};
}

// The height is taken at an assumed width of 200, since the minimum width leaves the column no
// room for text.
QSize TlBubbleQuote::minimumSizeHint() const { return {int(columnX()) + padding().right(), heightForWidth(200)}; }

int TlBubbleQuote::heightForWidth(int width) const {
  double inner = columnHeight(width);
  if (thumbnail_) inner = std::max<double>(inner, thumbnailSize);
  // With a thumbnail and one 20 px preview line: 20 + 20 = 40 inside, plus 8 of padding and 8 of
  // outer margin, makes 56.
  return int(std::ceil(inner + padding().top() + padding().bottom())) + 2 * kMargin;
}

QRectF TlBubbleQuote::boxRect() const { return QRectF(rect()).adjusted(0, kMargin, 0, -kMargin); }

void TlBubbleQuote::resizeEvent(QResizeEvent* event) {
  if (thumbnail_) {
    const QRect logical(padding().left(), kMargin + padding().top(), thumbnailSize, thumbnailSize);
    // The rectangle is written for left-to-right and mirrored here: at width 200, x 4 becomes 160.
    thumbnail_->setGeometry(QStyle::visualRect(layoutDirection(), rect(), logical));
  }
  KitWidget::resizeEvent(event);
}

void TlBubbleQuote::paintEvent(QPaintEvent*) {
  const auto c = colors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(onBubbleOut_ ? c.brand700 : c.surfaceSunken);
  painter.drawRoundedRect(boxRect(), 6, 6);

  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const double column = std::max(0.0, width() - columnX() - padding().right());
  // Mirrors the column so that the larger inset stays on the thumbnail's side. At width 200
  // without a thumbnail, the column is 184 wide and x is 200 - 8 - 184 = 8.
  const double x = rtl ? width() - columnX() - column : columnX();
  const double top = kMargin + padding().top();
  const Qt::Alignment align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
  drawTextLine(painter, QRectF(x, top, column, 20), author_, authorStyle(), onBubbleOut_ ? c.onBubbleOut : c.ink,
               align);
  TextBlock preview = previewBlock(preview_, previewMaxLines(), column);
  if (rtl) preview.setAlignment(Qt::AlignRight);
  // The alignment may have changed since previewBlock laid the text out, so it is laid out again
  // before drawing.
  preview.layout(column);
  preview.draw(painter, QPointF(x, top + 20), onBubbleOut_ ? c.onBubbleOut : c.inkMuted);
}

}  // namespace talvio
