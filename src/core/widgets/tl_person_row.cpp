/*
 * Lays out and paints one person row and turns mouse, keyboard and assistive input into the
 * config's callbacks. The avatar, trailing control and check mark are child widgets placed by
 * placeChildren(), while the name and subtitle are painted directly. textsWidth() reserves the
 * room for those children, so it and placeChildren() must change together. heightForWidth() and
 * paintEvent() both go through layoutTexts(), which keeps the measured and painted text the same.
 * Hover, press and long-press flags carry the pointer state between events, and tappable() gates
 * the main action for each kind of input.
 */
#include "core/widgets/tl_person_row.h"

#include "core/widgets/focus_ring.h"
#include "core/widgets/tl_avatar.h"
#include "core/widgets/tl_check_mark.h"
#include "l10n/app_localizations.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>

#include <algorithm>
#include <cmath>

namespace talvio {

namespace {

constexpr int kPersonRowInsetH = 16;
constexpr int kInsetV = 8;
constexpr int kPersonRowGap = 12;

TlAvatarSize avatarSizeOf(TlPersonRowDensity density) {
  // Dense rows keep the avatar size of regular ones; only compact goes down to the small size.
  return density == TlPersonRowDensity::compact ? TlAvatarSize::sm : TlAvatarSize::md;
}

TextStyle subtitleStyle(TlPersonRowDensity density) {
  TextStyle style;
  style.size = density == TlPersonRowDensity::dense ? 12 : 13;
  // The line height is a factor of the size that leaves 6 px extra: 18 / 12 for dense, 19 / 13
  // otherwise.
  style.height = (style.size + 6) / style.size;
  return style;
}

TextStyle highlightStyle(const TextStyle& base, const QColor& ink) { return base.withWeight(600).withColor(ink); }

// A text block of `text` with its highlights, cut after two lines.
TextBlock highlightedBlock(const QString& text, const std::vector<TlTextRange>& ranges, const TextStyle& style,
                           const QColor& ink) {
  TextBlock block(TlPersonRow::highlightSpans(text, ranges, highlightStyle(style, ink)), style);
  block.setMaxLines(2);
  block.setOverflow(TextOverflow::ellipsis);
  return block;
}

// Paints the highlight backgrounds of a block laid out by highlightedBlock.
void paintHighlights(QPainter& painter, const TextBlock& block, const std::vector<TextSpan>& spans, QPointF topLeft,
                     const QColor& fill) {
  for (int i = 0; i < int(spans.size()); ++i) {
    // Spans without a style are plain text and get no background. The index i is also the block's
    // span index, so the spans passed in must be cut from the same text and ranges as the block.
    if (!spans[i].style) continue;
    for (const QRectF& r : block.spanRects(i)) painter.fillRect(r.translated(topLeft), fill);
  }
}

}  // namespace

TlPersonRow::TlPersonRow(TlPersonRowConfig config, QWidget* parent) : KitWidget(parent), config_(std::move(config)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setAttribute(Qt::WA_Hover);
  avatar_ = new TlAvatar(config_.avatarName.value_or(config_.name), avatarSizeOf(config_.density), false,
                         config_.online, this);
  // Reparenting makes the row the owner, so the control is deleted with it.
  if (config_.trailing) config_.trailing->setParent(this);
  // checkMark_ stays null in rows without a selection state; measuring and placing test for that.
  if (config_.selected) checkMark_ = new TlCheckMark(*config_.selected, config_.enabled, this);
  ring_ = new FocusRing(this, {0, true, 0, true});
  setFocusPolicy(tappable() ? Qt::StrongFocus : Qt::NoFocus);
  if (tappable()) {
    setCursor(Qt::PointingHandCursor);
  } else if (config_.onTap && !config_.enabled) {
    setCursor(Qt::ForbiddenCursor);
  }
  longPress_.setSingleShot(true);
  longPress_.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
  connect(&longPress_, &QTimer::timeout, this, [this] {
    // Checked again when the timer fires, because a long press counts only while the button is
    // still held.
    if (!pressed_ || !config_.enabled || !config_.onLongPress) return;
    // Set before the callback, so the release that ends this press does not also count as a tap.
    longPressed_ = true;
    config_.onLongPress();
  });
}

QString TlPersonRow::describe(const AppLocalizations& texts, const QString& name, bool online, const QString& subtitle,
                              const QString& extra) {
  QStringList parts{name};
  if (online) parts << texts.online();
  if (!subtitle.isEmpty()) parts << subtitle;
  if (!extra.isEmpty()) parts << extra;
  return parts.join(QStringLiteral(", "));
}

std::vector<TextSpan> TlPersonRow::highlightSpans(const QString& text, const std::vector<TlTextRange>& ranges,
                                                  const TextStyle& highlighted) {
  // No ranges give one plain span, even for an empty text. With ranges, an empty text gives no
  // spans.
  if (ranges.empty()) return {TextSpan{text, std::nullopt}};
  std::vector<TextSpan> spans;
  const int length = int(text.size());
  int cursor = 0;
  for (const TlTextRange& range : ranges) {
    // Overlaps are cut off at the cursor. In "Marianne", the ranges 0-3 and 2-5 give "Mar" and
    // "ia" highlighted, then "nne" plain. A range that lies wholly before the cursor becomes empty
    // and is dropped. The cursor never passes length, so both clamps have valid bounds.
    const int start = std::clamp(range.start, cursor, length);
    const int end = std::clamp(range.end, start, length);
    if (start > cursor) spans.push_back({text.mid(cursor, start - cursor), std::nullopt});
    if (end > start) spans.push_back({text.mid(start, end - start), highlighted});
    cursor = end;
  }
  if (cursor < length) spans.push_back({text.mid(cursor), std::nullopt});
  return spans;
}

int TlPersonRow::minimumHeight(TlPersonRowDensity density) {
  switch (density) {
    case TlPersonRowDensity::regular:
      return 64;
    case TlPersonRowDensity::dense:
      return 56;
    case TlPersonRowDensity::compact:
      return 48;
  }
  // Reached only by a value outside the enum; it falls back to the regular height.
  return 64;
}

double TlPersonRow::textsWidth(int rowWidth) const {
  // The fixed parts are 16 + 12 + 16 = 44 px plus the avatar, so a 320 px row without extras
  // leaves 276 px less the avatar for text.
  double used = kPersonRowInsetH + TlAvatar::diameter(avatarSizeOf(config_.density)) + kPersonRowGap + kPersonRowInsetH;
  if (config_.trailing) used += kPersonRowGap + config_.trailing->sizeHint().width();
  if (checkMark_) used += kPersonRowGap + TlCheckMark::boxSize;
  // Clamped at 0 for rows narrower than their fixed parts.
  return std::max(0.0, rowWidth - used);
}

TlPersonRow::Texts TlPersonRow::layoutTexts(double width) const {
  const auto c = colors();
  Texts t{highlightedBlock(config_.name, config_.nameHighlights, TalvioTypography::strongBody(), c.ink), {}, 0};
  t.name.layout(width);
  t.height = t.name.size().height();
  // An empty subtitle leaves the optional unset, so it adds no height and paintEvent() skips it.
  if (!config_.subtitle.isEmpty()) {
    t.subtitle = highlightedBlock(config_.subtitle, config_.subtitleHighlights, subtitleStyle(config_.density), c.ink);
    t.subtitle->layout(width);
    t.height += t.subtitle->size().height();
  }
  return t;
}

int TlPersonRow::heightForWidth(int width) const {
  double content = TlAvatar::diameter(avatarSizeOf(config_.density));
  content = std::max(content, layoutTexts(textsWidth(width)).height);
  if (config_.trailing) content = std::max<double>(content, config_.trailing->sizeHint().height());
  if (checkMark_) content = std::max<double>(content, TlCheckMark::boxSize);
  // The tallest part decides, with 8 px above and below. A content height of 50.2 gives 51 + 16 =
  // 67, more than the regular minimum of 64; a content height of 40 gives 56, so the row stays at
  // 64.
  return std::max(minimumHeight(config_.density), int(std::ceil(content)) + 2 * kInsetV);
}

QSize TlPersonRow::sizeHint() const {
  // A nominal width, needed because the height depends on how the texts wrap.
  const int width = 320;
  return {width, heightForWidth(width)};
}

QSize TlPersonRow::minimumSizeHint() const { return {0, minimumHeight(config_.density)}; }

void TlPersonRow::placeChildren() {
  // Takes x as in a left-to-right row, centres the child vertically and mirrors the result for
  // right-to-left.
  const auto place = [this](QWidget* child, int x, QSize size) {
    const QRect logical(x, (height() - size.height()) / 2, size.width(), size.height());
    child->setGeometry(QStyle::visualRect(layoutDirection(), rect(), logical));
  };
  const QSize avatarSize = avatar_->sizeHint();
  // The avatar widget's spare pixel (for the online dot) lies on its end side.
  place(avatar_, kPersonRowInsetH, avatarSize);
  // Walks inward from the end edge: the check mark is outermost, and the trailing control sits a
  // gap before it. Without a check mark the trailing control takes the edge itself.
  int end = width() - kPersonRowInsetH;
  if (checkMark_) {
    end -= TlCheckMark::boxSize;
    place(checkMark_, end, checkMark_->sizeHint());
    end -= kPersonRowGap;
  }
  if (config_.trailing) {
    const QSize size = config_.trailing->sizeHint();
    end -= size.width();
    place(config_.trailing, end, size);
  }
}

void TlPersonRow::resizeEvent(QResizeEvent* event) {
  placeChildren();
  KitWidget::resizeEvent(event);
}

void TlPersonRow::changeEvent(QEvent* event) {
  // The direction can change without a resize, and the children would then stay on the wrong
  // sides.
  if (event->type() == QEvent::LayoutDirectionChange) placeChildren();
  KitWidget::changeEvent(event);
}

void TlPersonRow::paintEvent(QPaintEvent*) {
  const auto c = colors();
  QPainter painter(this);
  QColor surface = config_.background.value_or(c.surface);
  // Pressed wins over hovered. A row that is not tappable keeps its plain surface under the
  // pointer.
  if (pressed_ && tappable()) {
    surface = c.surfaceSunken;
  } else if (hovered_ && tappable()) {
    surface = c.bg;
  }
  painter.fillRect(rect(), surface);

  const Texts t = layoutTexts(textsWidth(width()));
  const double textX = kPersonRowInsetH + TlAvatar::diameter(avatarSizeOf(config_.density)) + kPersonRowGap;
  // Centres both lines as one group; draw() then moves y down by each block's height, so the name
  // must be drawn first.
  double y = (height() - t.height) / 2;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const auto draw = [&](const TextBlock& block, const QString& text, const std::vector<TlTextRange>& ranges,
                        const TextStyle& style, const QColor& color) {
    // Under right-to-left the block's right edge lies textX from the row's right edge, so its
    // measured width is subtracted.
    const double x = rtl ? width() - textX - block.size().width() : textX;
    const QPointF topLeft(x, y);
    const auto spans = highlightSpans(text, ranges, highlightStyle(style, c.ink));
    // The backgrounds go first, or they would cover the letters.
    paintHighlights(painter, block, spans, topLeft, c.warning100);
    block.draw(painter, topLeft, color);
    y += block.size().height();
  };
  draw(t.name, config_.name, config_.nameHighlights, TalvioTypography::strongBody(),
       config_.enabled ? c.ink : c.inkMuted);
  if (t.subtitle) {
    draw(*t.subtitle, config_.subtitle, config_.subtitleHighlights, subtitleStyle(config_.density), c.inkMuted);
  }
}

QAccessible::Role TlPersonRow::accessibleRole() const {
  // The selection state decides the role before tappability does, so a disabled selection row is
  // still a check box.
  if (config_.selected) return QAccessible::CheckBox;
  return tappable() ? QAccessible::Button : QAccessible::ListItem;
}

QString TlPersonRow::accessibleLabel() const {
  return describe(texts(), config_.name, config_.online, config_.subtitle, config_.semanticsExtra);
}

QAccessible::State TlPersonRow::accessibleState() const {
  QAccessible::State state;
  if (config_.selected) {
    state.checkable = true;
    state.checked = *config_.selected;
  }
  // Only a row with an action is announced as enabled or disabled.
  state.disabled = config_.onTap && !config_.enabled;
  return state;
}

bool TlPersonRow::accessiblePress() {
  // Returning false reports that nothing was done.
  if (!tappable()) return false;
  config_.onTap();
  return true;
}

void TlPersonRow::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  KitWidget::enterEvent(event);
}

void TlPersonRow::leaveEvent(QEvent* event) {
  hovered_ = false;
  // Leaving the row drops the press: the long-press timer stops, and a later release finds
  // pressed_ false and does not tap.
  pressed_ = false;
  longPress_.stop();
  update();
  KitWidget::leaveEvent(event);
}

void TlPersonRow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    // Needs only enabled and its own callback, not onTap. The event is accepted either way, so a
    // right click does not travel on to the parent.
    if (config_.enabled && config_.onSecondaryTap) config_.onSecondaryTap(event->position().toPoint());
    event->accept();
    return;
  }
  if (event->button() != Qt::LeftButton) return KitWidget::mousePressEvent(event);
  pressed_ = true;
  // Cleared at each press, or an earlier long press would swallow this tap.
  longPressed_ = false;
  if (config_.enabled && config_.onLongPress) longPress_.start();
  update();
  event->accept();
}

void TlPersonRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return KitWidget::mouseReleaseEvent(event);
  // Kept aside because pressed_ is reset before the tap test, so that the repaint shows the row
  // released.
  const bool wasPressed = pressed_;
  pressed_ = false;
  longPress_.stop();
  update();
  // A tap needs a press that began here, no long press in between and a release inside the row;
  // dragging off cancels it.
  if (wasPressed && !longPressed_ && rect().contains(event->position().toPoint()) && tappable()) config_.onTap();
  event->accept();
}

void TlPersonRow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // A held key taps once; its repeats go on to the base class, as do keys on a row that cannot
      // be tapped.
      if (tappable() && !event->isAutoRepeat()) {
        config_.onTap();
        return;
      }
      break;
    default:
      break;
  }
  KitWidget::keyPressEvent(event);
}

}  // namespace talvio
