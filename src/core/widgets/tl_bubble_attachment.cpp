/*
 * Paints a rounded icon tile with one or two lines of text beside it, entirely in its own paint
 * event without child widgets. The size hint and the painting use the same fixed line heights, 22
 * px for the title and 16 px for the detail, so a change to one must be made in the other.
 * Right-to-left layouts mirror both the tile and the texts.
 */
#include "core/widgets/tl_bubble_attachment.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/text_block.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace talvio {

namespace {

constexpr double kTile = 40;
constexpr double kBubbleAttachmentGap = 12;
constexpr double kBubbleAttachmentPadV = 4;

TextStyle detailStyle() {
  TextStyle style;
  style.size = 12;
  // The height is a ratio of the font size: 12 × 16 / 12 gives the 16 px line reserved for the
  // detail.
  style.height = 16.0 / 12;
  return style;
}

}  // namespace

TlBubbleAttachment::TlBubbleAttachment(QString icon, QString title, std::optional<QString> detail, QWidget* parent)
    : KitWidget(parent), icon_(std::move(icon)), title_(std::move(title)), detail_(std::move(detail)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString TlBubbleAttachment::accessibleLabel() const {
  return detail_ ? title_ + QStringLiteral(", ") + *detail_ : title_;
}

QRectF TlBubbleAttachment::tileRect() const {
  // Mirrored by hand: in a widget 200 px wide the tile starts at x 160 in right-to-left layouts.
  const double x = layoutDirection() == Qt::RightToLeft ? width() - kTile : 0;
  return {x, (height() - kTile) / 2, kTile, kTile};
}

QSize TlBubbleAttachment::sizeHint() const {
  double text = textWidth(title_, TalvioTypography::strongBody());
  if (detail_) text = std::max(text, textWidth(*detail_, detailStyle()));
  const double textHeight = 22 + (detail_ ? 16 : 0);
  // Even with a detail the texts take 22 + 16 = 38 px, less than the tile, so the height is 40 + 2
  // × 4 = 48 in both cases.
  return {int(std::ceil(kTile + kBubbleAttachmentGap + text)), int(std::ceil(std::max(kTile, textHeight) + 2 * kBubbleAttachmentPadV))};
}

void TlBubbleAttachment::paintEvent(QPaintEvent*) {
  const auto c = colors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF tile = tileRect();
  painter.setPen(Qt::NoPen);
  painter.setBrush(c.brand100);
  painter.drawRoundedRect(tile, 10, 10);
  TalvioIcons::paint(painter, tile, icon_, c.brand700, TalvioIcons::controlSize);

  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // Clamped because a widget narrower than tile plus gap, 52 px, leaves nothing for the texts.
  const double textW = std::max(0.0, width() - kTile - kBubbleAttachmentGap);
  const double x = rtl ? 0 : kTile + kBubbleAttachmentGap;
  const double textHeight = 22 + (detail_ ? 16 : 0);
  const double top = (height() - textHeight) / 2;
  const Qt::Alignment align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
  drawTextLine(painter, QRectF(x, top, textW, 22), title_, TalvioTypography::strongBody(), c.ink, align);
  if (detail_) drawTextLine(painter, QRectF(x, top + 22, textW, 16), *detail_, detailStyle(), c.ink, align);
}

}  // namespace talvio
