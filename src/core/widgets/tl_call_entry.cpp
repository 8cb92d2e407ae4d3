/*
 * Shows one call as a centred pill, painted directly, with an optional action chip that is a child
 * widget with its own painting and input. layoutFor turns a width into boxes for pill, row and
 * chip, measured left to right from the pill's corner. The size hint, the height for a width, the
 * painting and the chip's placement all read those boxes, so they agree. pillRect then centres the
 * pill, and mirrored moves the inner boxes into widget coordinates for the layout direction.
 */
#include "core/widgets/tl_call_entry.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/text_block.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/corner_radii.h"
#include "core/widgets/focus_ring.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace talvio {

namespace {

// Applies to the start side only. The end side gets kPad, so a chip on the same line sits 4 px
// from the pill's top, bottom and end edges.
constexpr double kPadStart = 12;
constexpr double kPad = 4;
constexpr double kCallEntryIcon = 16;
constexpr double kRowHeight = 18 + 2 * 4;  // the label's line and its padding
constexpr double kChipHeight = 36;
constexpr double kChipPadH = 12;
constexpr double kItemGap = 8;
constexpr double kLineGap = 4;

// The line height is a factor of the font size: 18 / 13 gives the 18 px line that kRowHeight
// counts on, so change both together.
TextStyle labelStyle() {
  TextStyle style;
  style.size = 13;
  style.height = 18.0 / 13;
  return style.tabular();
}

TextStyle chipStyle() { return TalvioTypography::small().withWeight(600); }

QString iconName(TlCallIcon icon) {
  return icon == TlCallIcon::video ? tlIcon("video") : tlIcon("phone");
}

// Maps a rectangle laid out left to right into `outer` for the widget's direction.
QRectF mirrored(const QRectF& r, const QRectF& outer, Qt::LayoutDirection direction) {
  // With an outer box from x 50 to 350, a part at 12 that is 100 wide lands at 62, or right to
  // left at 350 - 112 = 238, again 12 px from the start edge.
  if (direction != Qt::RightToLeft) return r.translated(outer.topLeft());
  return QRectF(outer.right() - r.right(), outer.top() + r.top(), r.width(), r.height());
}

}  // namespace

// The action must not be empty, as the chip calls it unchecked; TlCallEntry creates a chip only
// when it has one.
TlCallActionChip::TlCallActionChip(QString label, std::function<void()> onAction, QWidget* parent)
    : KitWidget(parent), label_(std::move(label)), onAction_(std::move(onAction)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  ring_ = new FocusRing(this, {999, false, 2, true});
}

// Rounds up so the label is not cut: 60.3 px of text needs 84.3 with padding and gets 85.
QSize TlCallActionChip::sizeHint() const {
  return {int(std::ceil(textWidth(label_, chipStyle()) + 2 * kChipPadH)), int(kChipHeight)};
}

bool TlCallActionChip::accessiblePress() {
  onAction_();
  return true;
}

void TlCallActionChip::paintEvent(QPaintEvent*) {
  const auto c = colors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(c.brand100);
  painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  drawTextLine(painter, QRectF(rect()).adjusted(kChipPadH, 0, -kChipPadH, 0), label_, chipStyle(), c.brand700,
               Qt::AlignCenter);
}

// Acts on release, so dragging off the chip before letting go cancels the action.
void TlCallActionChip::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    onAction_();
    event->accept();
    return;
  }
  KitWidget::mouseReleaseEvent(event);
}

void TlCallActionChip::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Ignoring auto-repeat makes a held key run the action once.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && !event->isAutoRepeat()) {
    onAction_();
    return;
  }
  KitWidget::keyPressEvent(event);
}

TlCallEntry::TlCallEntry(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Reads config_, since the parameter has been moved from. Everything later tests chip_, not
  // these two values.
  if (config_.actionLabel && config_.onAction) {
    chip_ = new TlCallActionChip(*config_.actionLabel, config_.onAction, this);
    chip_->setKey(config_.actionKey);
  }
}

double TlCallEntry::mainRowWidth() const { return kCallEntryIcon + kItemGap + textWidth(config_.label, labelStyle()); }

TlCallEntry::Layout TlCallEntry::layoutFor(double width) const {
  Layout l;
  const double row = mainRowWidth();
  if (!chip_) {
    // Without a chip the row is followed by an 8 px gap.
    l.pill = QSizeF(kPadStart + row + kItemGap + kPad, kPad + kRowHeight + kPad);
    l.row = QRectF(kPadStart, kPad, row, kRowHeight);
    return l;
  }
  const QSizeF chip = chip_->sizeHint();
  const double oneLine = kPadStart + row + kItemGap + chip.width() + kPad;
  // A 124 px row and an 80 px chip need 12 + 124 + 8 + 80 + 4 = 228 px to share a line.
  if (oneLine <= width) {
    // The 36 px chip sets the line's height, so the 26 px row moves down 5 px to stay centred
    // beside it.
    const double lineH = std::max(kRowHeight, chip.height());
    l.pill = QSizeF(oneLine, kPad + lineH + kPad);
    l.row = QRectF(kPadStart, kPad + (lineH - kRowHeight) / 2, row, kRowHeight);
    l.chip = QRectF(kPadStart + row + kItemGap, kPad + (lineH - chip.height()) / 2, chip.width(), chip.height());
    return l;
  }
  // The chip wraps to a second line; both lines are centred.
  const double inner = std::max(row, chip.width());
  // With the same parts in 200 px, the pill is 140 wide and 4 + 26 + 4 + 36 + 4 = 74 high, and the
  // chip starts at 12 + (124 - 80) / 2 = 34.
  l.pill = QSizeF(kPadStart + inner + kPad, kPad + kRowHeight + kLineGap + chip.height() + kPad);
  l.row = QRectF(kPadStart + (inner - row) / 2, kPad, row, kRowHeight);
  l.chip = QRectF(kPadStart + (inner - chip.width()) / 2, kPad + kRowHeight + kLineGap, chip.width(), chip.height());
  return l;
}

QSize TlCallEntry::sizeHint() const {
  // A width this large keeps the chip on the row's line, so the hint is the unwrapped size.
  const Layout l = layoutFor(1e6);
  return {int(std::ceil(l.pill.width())), int(std::ceil(l.pill.height()))};
}

int TlCallEntry::heightForWidth(int width) const { return int(std::ceil(layoutFor(width).pill.height())); }

QRectF TlCallEntry::pillRect() const {
  const QSizeF pill = layoutFor(width()).pill;
  // Caps the pill at the widget's width, which keeps the left edge from going negative.
  const double w = std::min<double>(pill.width(), width());
  return {(width() - w) / 2, 0, w, pill.height()};
}

QRectF TlCallEntry::mainRowRect() const { return mirrored(layoutFor(width()).row, pillRect(), layoutDirection()); }

void TlCallEntry::resizeEvent(QResizeEvent* event) {
  if (chip_) chip_->setGeometry(mirrored(layoutFor(width()).chip, pillRect(), layoutDirection()).toRect());
  QWidget::resizeEvent(event);
}

void TlCallEntry::paintEvent(QPaintEvent*) {
  const auto c = TalvioColorsContext::colors(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF pill = pillRect();
  const double radius = std::min(pill.height(), pill.width()) / 2;
  fillBorderedBox(painter, pill, {radius, radius, radius, radius}, layoutDirection(), c.border, c.surface);

  const QRectF row = mainRowRect();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QRectF icon(rtl ? row.right() - kCallEntryIcon : row.left(), row.top() + (row.height() - kCallEntryIcon) / 2, kCallEntryIcon, kCallEntryIcon);
  TalvioIcons::paint(painter, icon, iconName(config_.icon), config_.alert ? c.danger : c.inkMuted, int(kCallEntryIcon));
  // Takes off the icon and its gap on the start side, and the 4 px padding above and below,
  // leaving the 18 px text line.
  const QRectF text = row.adjusted(rtl ? 0 : kCallEntryIcon + kItemGap, 4, rtl ? -(kCallEntryIcon + kItemGap) : 0, -4);
  drawTextLine(painter, text, config_.label, labelStyle(), c.ink,
               (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

}  // namespace talvio
