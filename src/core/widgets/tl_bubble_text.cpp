/*
 * Shows a message text cut into segments, each with one style, and turns clicks on mentions into
 * their callbacks. The constructor computes the segments once; measuring, painting and hit testing
 * all work from that list. Laid-out text is costly, so heights, the natural size and the block
 * last shown are cached in mutable members. A height query can fill the block that the next paint
 * or pointer move then uses.
 */
#include "core/widgets/tl_bubble_text.h"

#include "core/domain/message_text.h"
#include "core/widgets/tl_message_bubble.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace talvio {

TlBubbleText::TlBubbleText(QString text, std::vector<TlTextMention> mentions, bool onBubbleOut,
                           std::vector<TlTextRange> highlights, QWidget* parent)
    : KitWidget(parent),
      text_(std::move(text)),
      mentions_(std::move(mentions)),
      onBubbleOut_(onBubbleOut),
      highlights_(std::move(highlights)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Without tracking, move events arrive only while a button is held, and the cursor would not
  // change on plain hovering.
  setMouseTracking(true);
  segments_ = segments(int(text_.size()), mentions_, highlights_);
}

// Collects every bound as a cut point, sorts them, removes duplicates and makes one segment
// between each pair of neighbours. Length 10 with a mention 2–6 and a highlight 4–8 gives cuts 0,
// 2, 4, 6, 8, 10: plain, mention, mention with highlight, highlight, plain.
std::vector<TlBubbleSegment> TlBubbleText::segments(int length, const std::vector<TlTextMention>& mentions,
                                                    const std::vector<TlTextRange>& highlights) {
  // The plain case gives one segment even for an empty text. With marks present, an empty text
  // leaves the single cut 0 and so no segments.
  if (mentions.empty() && highlights.empty()) return {{0, length, -1, false}};
  const auto valid = [](const TlTextRange& h) { return h.start >= 0 && h.end >= 0; };
  std::vector<int> cuts{0, length};
  for (const auto& m : mentions) {
    cuts.push_back(std::clamp(m.start, 0, length));
    cuts.push_back(std::clamp(m.end, 0, length));
  }
  for (const auto& h : highlights) {
    if (!valid(h)) continue;
    cuts.push_back(std::clamp(h.start, 0, length));
    cuts.push_back(std::clamp(h.end, 0, length));
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  std::vector<TlBubbleSegment> out;
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    const int a = cuts[i];
    const int b = cuts[i + 1];
    if (a >= b) continue;
    TlBubbleSegment segment{a, b, -1, false};
    for (int m = 0; m < int(mentions.size()); ++m) {
      // Testing the segment's start is enough, because every mention bound inside the text is a
      // cut and no segment straddles one. Where mentions overlap, the first in the list wins.
      if (mentions[m].start <= a && a < mentions[m].end) {
        segment.mention = m;
        break;
      }
    }
    segment.highlighted = std::any_of(highlights.begin(), highlights.end(),
                                      [&](const TlTextRange& h) { return valid(h) && h.start <= a && h.end >= b; });
    out.push_back(segment);
  }
  return out;
}

QColor TlBubbleText::baseColor() const {
  // The nearest enclosing bubble decides the colour; the onBubbleOut flag only counts when there
  // is none.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* bubble = qobject_cast<TlMessageBubble*>(w)) return bubble->bodyColor();
  }
  const auto c = colors();
  return onBubbleOut_ ? c.onBubbleOut : c.ink;
}

TextStyle TlBubbleText::segmentStyle(const TlBubbleSegment& segment) const {
  const auto c = colors();
  TextStyle style = TalvioTypography::relaxedBody();
  if (segment.mention < 0 && !segment.highlighted) return style;
  style = style.withWeight(600);
  // A highlight outranks a mention's tint. In sent bubbles the two bubble colours swap: text in
  // bubbleOut on a background of onBubbleOut.
  if (segment.highlighted) return style.withColor(onBubbleOut_ ? c.bubbleOut : c.ink);
  if (!onBubbleOut_) return style.withColor(mentions_[segment.mention].isMe ? c.brand700 : c.brand600);
  return style;
}

QColor TlBubbleText::segmentBackground(const TlBubbleSegment& segment) const {
  const auto c = colors();
  if (segment.highlighted) return onBubbleOut_ ? c.onBubbleOut : c.warning100;
  if (segment.mention >= 0 && !onBubbleOut_ && mentions_[segment.mention].isMe) return c.brand100;
  return {};
}

// Adds one span per segment in the same order, so span i is segment i. paintEvent depends on that
// when it asks for a segment's rectangles.
TextBlock TlBubbleText::block(double width) const {
  TextBlock text;
  if (segments_.size() == 1 && segments_[0].mention < 0 && !segments_[0].highlighted) {
    text = TextBlock(text_, TalvioTypography::relaxedBody());
  } else {
    std::vector<TextSpan> spans;
    for (const auto& segment : segments_) {
      TextStyle style = segmentStyle(segment);
      const bool plain = segment.mention < 0 && !segment.highlighted;
      // Plain spans carry no style of their own, leaving the block's base style to apply.
      spans.push_back({text_.mid(segment.start, segment.end - segment.start),
                       plain ? std::nullopt : std::optional<TextStyle>(style)});
    }
    text = TextBlock(std::move(spans), TalvioTypography::relaxedBody());
  }
  text.layout(width);
  return text;
}

QString TlBubbleText::accessibleLabel() const { return truncateToTextLength(text_, kMessageTextLimit); }

QSize TlBubbleText::sizeHint() const {
  if (!naturalSize_) {
    // A width of -1 asks for a layout without wrapping. The result is kept for the widget's
    // lifetime, as the text is only set in the constructor.
    const QSizeF size = block(-1).size();
    naturalSize_ = QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
  }
  return *naturalSize_;
}

QSize TlBubbleText::minimumSizeHint() const { return {0, 24}; }

int TlBubbleText::measuredHeight(int width) const {
  // Clamping before the lookup lets all widths up to 48 share one cached height.
  width = std::max(width, narrowestLayout);
  for (const auto& [measured, height] : heights_) {
    if (measured == width) return height;
  }
  TextBlock measured = block(width);
  const int height = int(std::ceil(measured.size().height()));
  // A few widths suffice: the current one, the natural one, one during a resize.
  if (heights_.size() >= 4) heights_.erase(heights_.begin());
  // New entries go to the back and the front one is dropped, so the entry measured earliest leaves
  // first, however recently it was used.
  heights_.emplace_back(width, height);
  // A list measures a row at the width it then gets: the first paint draws this layout instead of another.
  if (!shown_ || shown_->width != width) shown_.emplace(Shown{width, colors(), std::move(measured)});
  return height;
}

int TlBubbleText::heightForWidth(int width) const { return measuredHeight(width); }

const TextBlock& TlBubbleText::shownBlock() const {
  const TalvioColors current = colors();
  // Mention and highlight colours are built into the block's spans, so a theme change needs a new
  // block even at the same width. The returned reference holds only until shown_ is next replaced,
  // which a height query may also do.
  if (!shown_ || shown_->width != width() || !(shown_->colors == current)) {
    shown_.emplace(Shown{width(), current, block(width())});
  }
  return shown_->block;
}

int TlBubbleText::tappableMentionAt(QPointF point) const {
  // Most bubbles have nothing to tap: skip the layout on every mouse move.
  if (std::none_of(mentions_.begin(), mentions_.end(), [](const auto& mention) { return bool(mention.onTap); })) {
    return -1;
  }
  const TextBlock& text = shownBlock();
  const int index = text.hitTest(point);
  if (index < 0) return -1;
  for (const auto& segment : segments_) {
    // The end is exclusive: a mention 2–6 reacts to characters 2 to 5. The first segment
    // containing the index settles the answer, since segments don't overlap.
    if (index >= segment.start && index < segment.end) {
      if (segment.mention >= 0 && mentions_[segment.mention].onTap) return segment.mention;
      return -1;
    }
  }
  return -1;
}

void TlBubbleText::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Only the lines inside the painted area are drawn.
  painter.setClipRegion(event->region());
  const TextBlock& text = shownBlock();
  // Backgrounds are filled before the text is drawn, or they would cover it.
  for (int i = 0; i < int(segments_.size()); ++i) {
    const QColor background = segmentBackground(segments_[i]);
    if (!background.isValid()) continue;
    for (const QRectF& r : text.spanRects(i)) painter.fillRect(r, background);
  }
  text.draw(painter, QPointF(0, 0), baseColor());
}

void TlBubbleText::mouseMoveEvent(QMouseEvent* event) {
  // Only tappable mentions show the click cursor; elsewhere the cursor of what lies below.
  if (tappableMentionAt(event->position()) >= 0) {
    setCursor(Qt::PointingHandCursor);
  } else {
    unsetCursor();
  }
  KitWidget::mouseMoveEvent(event);
}

void TlBubbleText::mousePressEvent(QMouseEvent* event) {
  // Remembers the mention, not the segment. A press anywhere else stores -1 and goes to the base
  // class.
  pressedMention_ = event->button() == Qt::LeftButton ? tappableMentionAt(event->position()) : -1;
  if (pressedMention_ < 0) return KitWidget::mousePressEvent(event);
  event->accept();
}

void TlBubbleText::mouseReleaseEvent(QMouseEvent* event) {
  const int pressed = pressedMention_;
  // Cleared before the callback runs, so no stale press is left for a later release.
  pressedMention_ = -1;
  if (pressed < 0 || event->button() != Qt::LeftButton) return KitWidget::mouseReleaseEvent(event);
  // Press and release must hit the same mention. Releasing on another part of it still counts, for
  // example when a highlight splits its name.
  if (tappableMentionAt(event->position()) == pressed) mentions_[pressed].onTap();
  event->accept();
}

}  // namespace talvio
