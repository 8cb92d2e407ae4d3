/*
 * Measures, lays out and paints one message bubble. layoutFor holds the vertical stacking for a
 * given width, computed left to right; parts() mirrors it for right-to-left, and height, child
 * placement and painting all follow from it. Sender, forwarded line and meta texts are painted
 * here, while body, quote and tick are child widgets moved to their rectangles on a resize or
 * direction change. sizeHint measures the natural width separately, so a change to paddings or
 * gaps must agree in both places.
 */
#include "core/widgets/tl_message_bubble.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/text_block.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/corner_radii.h"
#include "core/widgets/tl_bubble_quote.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace talvio {

namespace {

constexpr double kOutline = TlMessageBubble::outlineMargin;
constexpr double kSenderLine = 19;
constexpr double kMetaLine = 16;
constexpr double kMetaGap = 4;
constexpr double kMessageBubbleIcon = 16;

TextStyle senderStyle() {
  TextStyle style;
  style.size = 13;
  style.weight = 600;
  // The height is a multiple of the font size, so 19 / 13 makes the text line exactly as tall as
  // the row reserved for it.
  style.height = kSenderLine / 13;
  return style;
}

TextStyle metaStyle() {
  TextStyle style;
  style.size = 12;
  style.height = kMetaLine / 12;
  return style;
}

// Used for both measuring and painting, so the height reserved in layoutFor matches what is drawn:
// at most two lines, then an ellipsis.
TextBlock forwardedBlock(const QString& text, double width) {
  TextBlock block(text, senderStyle());
  block.setMaxLines(2);
  block.setOverflow(TextOverflow::ellipsis);
  block.layout(width);
  return block;
}

// A body is measured as a layout would place it: no wider than its maximum
// width (a media column has a fixed one, whatever its caption would take).
double bodyWidth(QWidget* child, double width) { return std::min(width, double(child->maximumWidth())); }

int bodyHeight(QWidget* child, double width) {
  if (!child) return 0;
  return child->hasHeightForWidth() ? child->heightForWidth(int(bodyWidth(child, width))) : child->sizeHint().height();
}

// Flips a rectangle within the widget's width: one from 10 to 40 in a width of 100 moves to 60 to
// 90. Absent parts are null and stay null.
QRectF mirrored(const QRectF& r, double width, Qt::LayoutDirection direction) {
  if (direction != Qt::RightToLeft || r.isNull()) return r;
  return {width - r.right(), r.top(), r.width(), r.height()};
}

}  // namespace

TlMessageBubble::TlMessageBubble(TlMessageBubbleConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  if (config_.child) config_.child->setParent(this);
  if (config_.quote) config_.quote->setParent(this);
  // Without a meta line there is no place for the tick, so none is made; later code tests
  // tickMark_ and not the config. The colour is passed as a role so that it follows the theme.
  if (config_.tick && mediaStyle().showMeta) {
    tickMark_ = new TlMessageTickMark(*config_.tick, coloured() ? ColorRole::onBubbleOut : ColorRole::inkMuted, this);
    // The meta line is not read out; the message row speaks for the message.
    tickMark_->setExcludedFromAccessibility(true);
  }
}

bool TlMessageBubble::coloured() const { return config_.outgoing && !mediaStyle().failed && !config_.bare; }

QColor TlMessageBubble::bodyColor() const {
  const auto c = TalvioColorsContext::colors(this);
  return coloured() ? c.onBubbleOut : c.ink;
}

QColor TlMessageBubble::metaColor() const {
  const auto c = TalvioColorsContext::colors(this);
  return coloured() ? c.onBubbleOut : c.inkMuted;
}

QMarginsF TlMessageBubble::boxPadding() const {
  if (config_.bare) return {};
  if (mediaStyle().edgeToEdge) return {4, 4, 4, 8};
  return {12, 8, 12, 8};
}

// Extra inset for the texts around edge-to-edge media: 4 px of box padding plus 8 gives 12, the
// same text edge as in an ordinary bubble.
double TlMessageBubble::sidePadding() const { return mediaStyle().edgeToEdge ? 8 : 0; }

double TlMessageBubble::metaWidth() const {
  double width = 0;
  int items = 0;
  if (config_.editedLabel) {
    width += textWidth(*config_.editedLabel, metaStyle());
    ++items;
  }
  width += textWidth(config_.time, metaStyle().tabular());
  ++items;
  if (tickMark_) {
    width += kMessageBubbleIcon;
    ++items;
  }
  // The time is always counted, so items is at least 1 and the gaps never go negative. An edited
  // label of 30, a time of 28 and a tick give 30 + 28 + 16 + 2 * 4 = 82.
  return width + (items - 1) * kMetaGap;
}

// Walks y down the parts that are present and leaves the others as null rectangles. A plain bubble
// with a 20 px body has the body at 12 to 32, the meta line at 32 to 48 and the box ending at 56,
// so the widget is 60 high. Widths are held at zero or more for a widget narrower than its
// paddings.
TlMessageBubble::Parts TlMessageBubble::layoutFor(double width) const {
  Parts p;
  const QMarginsF pad = boxPadding();
  const double side = sidePadding();
  const double boxW = std::max(0.0, width - 2 * kOutline);
  const double colX = kOutline + pad.left();
  const double colW = std::max(0.0, boxW - pad.left() - pad.right());
  const double innerX = colX + side;
  const double innerW = std::max(0.0, colW - 2 * side);
  double y = kOutline + pad.top();
  if (config_.senderName) {
    p.sender = QRectF(innerX, y, innerW, kSenderLine);
    y += kSenderLine;
  }
  if (config_.forwardedFrom) {
    // The text wraps in what the icon and its 4 px gap leave over. paintEvent must subtract the
    // same amount, or the lines would break differently from the height measured here.
    const double h = std::max(kSenderLine, forwardedBlock(*config_.forwardedFrom, innerW - kMessageBubbleIcon - 4).size().height());
    p.forwarded = QRectF(innerX, y, innerW, h);
    y += h;
  }
  if (config_.quote) {
    const double h = config_.quote->heightForWidth(int(innerW));
    p.quote = QRectF(innerX, y, innerW, h);
    y += h;
  }
  if (config_.child) {
    const double h = bodyHeight(config_.child, colW);
    // The body uses the full column, not the inner one, so edge-to-edge media reaches the box
    // padding while the texts keep their side inset.
    p.body = QRectF(colX, y, bodyWidth(config_.child, colW), h);
    y += h;
  }
  if (mediaStyle().showMeta) {
    if (mediaStyle().edgeToEdge || config_.bare) y += 4;
    p.meta = QRectF(innerX, y, innerW, kMetaLine);
    y += kMetaLine;
  }
  y += pad.bottom();
  // The box comes last because its height is only known once every part has been stacked.
  p.box = QRectF(kOutline, kOutline, boxW, y - kOutline);
  return p;
}

TlMessageBubble::Parts TlMessageBubble::parts() const {
  Parts p = layoutFor(width());
  const auto d = layoutDirection();
  for (QRectF* r : {&p.box, &p.sender, &p.forwarded, &p.quote, &p.body, &p.meta}) *r = mirrored(*r, width(), d);
  return p;
}

// The natural width is that of the widest part. Parts in the inner column add the side inset, the
// body does not. A 100 px body over an 82 px meta line in a plain bubble gives 100 + 24 + 8 = 132.
QSize TlMessageBubble::sizeHint() const {
  const double side = 2 * sidePadding();
  double column = 0;
  if (config_.senderName) column = std::max(column, textWidth(*config_.senderName, senderStyle()) + side);
  if (config_.forwardedFrom) {
    column = std::max(column, kMessageBubbleIcon + 4 + textWidth(*config_.forwardedFrom, senderStyle()) + side);
  }
  if (config_.quote) column = std::max<double>(column, config_.quote->sizeHint().width() + side);
  if (config_.child) column = std::max<double>(column, bodyWidth(config_.child, config_.child->sizeHint().width()));
  if (mediaStyle().showMeta) column = std::max(column, metaWidth() + side);
  const QMarginsF pad = boxPadding();
  const int width = int(std::ceil(column + pad.left() + pad.right() + 2 * kOutline));
  return {width, heightForWidth(width)};
}

// The width comes to 32 for a plain bubble (8 + 24) and for an edge-to-edge one (8 + 8 + 16).
QSize TlMessageBubble::minimumSizeHint() const {
  // The narrowest bubble; its least height is the one at its natural width,
  // since a text only grows taller as it narrows. Measuring at the narrowest
  // width would lay a long text out a character per line.
  const int width = int(2 * kOutline + boxPadding().left() + boxPadding().right() + 2 * sidePadding());
  return {width, sizeHint().height()};
}

int TlMessageBubble::heightForWidth(int width) const {
  // A layout asks at the width it has; the bubble never stands wider than its maximum.
  return int(std::ceil(layoutFor(std::min(width, maximumWidth())).box.bottom() + kOutline));
}

void TlMessageBubble::placeChildren() {
  const Parts p = parts();
  if (config_.child) config_.child->setGeometry(p.body.toRect());
  if (config_.quote) config_.quote->setGeometry(p.quote.toRect());
  if (tickMark_) {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The tick ends the meta line, at its end edge.
    const double x = rtl ? p.meta.left() : p.meta.right() - kMessageBubbleIcon;
    tickMark_->setGeometry(QRectF(x, p.meta.top(), kMessageBubbleIcon, kMessageBubbleIcon).toRect());
  }
}

void TlMessageBubble::resizeEvent(QResizeEvent* event) {
  placeChildren();
  QWidget::resizeEvent(event);
}

void TlMessageBubble::changeEvent(QEvent* event) {
  // A change of direction need not change the size, so no resize event can be counted on to move
  // the children.
  if (event->type() == QEvent::LayoutDirectionChange) placeChildren();
  QWidget::changeEvent(event);
}

void TlMessageBubble::paintEvent(QPaintEvent*) {
  const auto c = TalvioColorsContext::colors(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Parts p = parts();
  const auto direction = layoutDirection();
  const bool rtl = direction == Qt::RightToLeft;

  if (!config_.bare) {
    const CornerRadii radii = config_.outgoing ? CornerRadii::sent() : CornerRadii::received();
    const bool failed = mediaStyle().failed;
    // A failed outgoing bubble is not coloured: it takes the received fill and a danger outline
    // but keeps the sent corners.
    const bool bordered = failed || !config_.outgoing;
    const QColor fill = coloured() ? c.bubbleOut : c.bubbleIn;
    if (bordered) {
      fillBorderedBox(painter, p.box, radii, direction, failed ? c.danger : c.border, fill);
    } else {
      painter.fillPath(roundedPath(p.box, radii, direction), fill);
    }
  }

  const Qt::Alignment start = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
  if (config_.senderName) drawTextLine(painter, p.sender, *config_.senderName, senderStyle(), c.brand600, start);
  if (config_.forwardedFrom) {
    const QColor color = coloured() ? c.onBubbleOut : c.brand600;
    // The 1.5 px offset centres the 16 px icon in the first 19 px line, also when the text takes
    // two lines.
    const QRectF icon(rtl ? p.forwarded.right() - kMessageBubbleIcon : p.forwarded.left(), p.forwarded.top() + 1.5, kMessageBubbleIcon, kMessageBubbleIcon);
    TalvioIcons::paint(painter, icon, tlIcon("arrow-forward-up"), color, int(kMessageBubbleIcon));
    const double textW = p.forwarded.width() - kMessageBubbleIcon - 4;
    TextBlock text = forwardedBlock(*config_.forwardedFrom, textW);
    // In right-to-left the block is placed by its measured width, so its right edge meets the gap
    // beside the icon.
    const double x = rtl ? p.forwarded.right() - kMessageBubbleIcon - 4 - text.size().width() : p.forwarded.left() + kMessageBubbleIcon + 4;
    text.draw(painter, QPointF(x, p.forwarded.top()), color);
  }
  if (mediaStyle().showMeta) {
    // Items run from the end edge backwards: tick, time, edited label.
    double end = rtl ? p.meta.left() : p.meta.right();
    // Each call takes a slot at the current end and moves the end past it and a gap, so the order
    // of calls is the order on screen. From an end of 200, the tick takes 184 to 200 and a 28 px
    // time then takes 152 to 180.
    const auto place = [&](double w) {
      const QRectF r(rtl ? end : end - w, p.meta.top(), w, kMetaLine);
      end = rtl ? end + w + kMetaGap : end - w - kMetaGap;
      return r;
    };
    // Only reserves the slot; the tick is a child widget and paints itself.
    if (tickMark_) place(kMessageBubbleIcon);
    const double timeW = textWidth(config_.time, metaStyle().tabular());
    drawTextLine(painter, place(timeW), config_.time, metaStyle().tabular(), metaColor(), Qt::AlignCenter);
    if (config_.editedLabel) {
      const double w = textWidth(*config_.editedLabel, metaStyle());
      drawTextLine(painter, place(w), *config_.editedLabel, metaStyle(), metaColor(), Qt::AlignCenter);
    }
  }
  // The stroke reaches from 2 to 4 px outside the box, which uses up outlineMargin; a larger
  // offset or pen would be clipped by the widget's edge.
  if (config_.highlighted) {
    const double radius = config_.bare ? 18 : 20;
    // 3 px outside the bubble, the 2 px stroke centred on that line.
    const QRectF outline = p.box.adjusted(-3, -3, 3, 3);
    painter.setPen(QPen(c.brand600, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(outline, radius, radius);
  }
}

}  // namespace talvio
