/*
 * Shows a name and a close glyph in a rounded pill and hands removal to the tap callback of the
 * base class. pillRect() is the common geometry: painting, the highlight and the focus ring's host
 * widget use it, so they leave out the touch padding together. Positions are worked out left to
 * right and mirrored just before drawing. Delete and Backspace are handled here, while other keys
 * go on to the base class.
 */
#include "core/widgets/tl_person_chip.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/text_block.h"
#include "l10n/app_localizations.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <cmath>

namespace talvio {

namespace {

constexpr int kStart = 12;
constexpr int kEnd = 4;
constexpr int kPersonChipGap = 4;
constexpr int kPersonChipIcon = 16;

TextStyle nameStyle() { return TalvioTypography::small().withWeight(600).withHeight(19.0 / 13); }

}  // namespace

TlPersonChip::TlPersonChip(QString name, std::function<void()> onRemove, bool touchPadding, QWidget* parent)
    : TlTapTarget(parent), name_(std::move(name)), touchPadding_(touchPadding) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The ring goes around the pill, not around the touch padding.
  focusRing()->setFocused(false);
  // An empty child that only gives the ring the pill's bounds. It lets mouse events through and
  // takes no focus, so the chip itself stays the target.
  pill_ = new QWidget(this);
  pill_->setAttribute(Qt::WA_TransparentForMouseEvents);
  pill_->setFocusPolicy(Qt::NoFocus);
  pillRing_ = new FocusRing(pill_, {pillHeight / 2.0, false, 2, true});
  pillRing_->setFocused(false);
  setInertCursor(Qt::ForbiddenCursor);
  setOnTap(std::move(onRemove));
}

QRect TlPersonChip::pillRect() const {
  const int extra = touchPadding_ ? touchExtra : 0;
  // With padding, a 44 px chip has its pill at y = 6 and 32 px high. The lower bound keeps the
  // pill at 32 px even if the chip is made shorter than that.
  return QRect(0, extra, width(), std::max(pillHeight, height() - 2 * extra));
}

QSize TlPersonChip::sizeHint() const {
  // Has to add up the same parts as textRoom in paintEvent(), or the name would not fit at the
  // preferred width. The text is rounded up for the same reason.
  const int width = kStart + int(std::ceil(textWidth(name_, nameStyle()))) + kPersonChipGap + closeBox + kEnd;
  return {width, pillHeight + (touchPadding_ ? 2 * touchExtra : 0)};
}

// Leaves out the name: 12 + 4 + 28 + 4 = 48 px, at which the name has no room and only the glyph
// is left.
QSize TlPersonChip::minimumSizeHint() const { return {kStart + kPersonChipGap + closeBox + kEnd, sizeHint().height()}; }

QString TlPersonChip::accessibleLabel() const { return texts().peoplePickerRemove(name_); }

QAccessible::State TlPersonChip::accessibleState() const {
  QAccessible::State state = TlTapTarget::accessibleState();
  state.disabled = !interactive();
  return state;
}

void TlPersonChip::resizeEvent(QResizeEvent* event) {
  // The pill child is in no layout, so its bounds have to follow each resize by hand.
  pill_->setGeometry(pillRect());
  TlTapTarget::resizeEvent(event);
}

void TlPersonChip::paintEvent(QPaintEvent*) {
  const auto c = colors();
  const double alpha = interactive() ? 1.0 : disabledAlpha;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF pill(pillRect());
  const double radius = pill.height() / 2;
  QPainterPath shape;
  shape.addRoundedRect(pill, radius, radius);
  painter.fillPath(shape, withAlphaFactor(c.brand100, alpha));
  paintHighlight(painter, pill, radius);

  const QColor ink = withAlphaFactor(c.brand700, alpha);
  // Clamped at 0 for chips narrower than the fixed parts.
  const double textRoom = std::max(0.0, pill.width() - kStart - kPersonChipGap - closeBox - kEnd);
  const QRect textBox(kStart, int(pill.top()), int(std::floor(textRoom)), int(pill.height()));
  const QRect iconBox(int(pill.right() + 1) - kEnd - closeBox, int(pill.center().y() - closeBox / 2.0), closeBox,
                      closeBox);
  // Turns a left-to-right box into its place in the current direction; under right-to-left the
  // glyph moves to the left end.
  const auto visual = [this](const QRect& r) { return QRectF(QStyle::visualRect(layoutDirection(), rect(), r)); };
  const Qt::Alignment align =
      (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
  drawTextLine(painter, visual(textBox), name_, nameStyle(), ink, align);
  TalvioIcons::paint(painter, visual(iconBox), tlIcon("x"), ink, kPersonChipIcon);
}

void TlPersonChip::keyPressEvent(QKeyEvent* event) {
  // Delete and Backspace remove, as Enter and Space do.
  if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && interactive() &&
      !event->isAutoRepeat()) {
    // One key press asks for one removal at most. Auto-repeated events and those on an inert chip
    // go on to the base class, so holding the key does not fire again here.
    accessiblePress();
    return;
  }
  TlTapTarget::keyPressEvent(event);
}

void TlPersonChip::focusInEvent(QFocusEvent* event) {
  pillRing_->setFocused(true);
  TlTapTarget::focusInEvent(event);
}

void TlPersonChip::focusOutEvent(QFocusEvent* event) {
  pillRing_->setFocused(false);
  TlTapTarget::focusOutEvent(event);
}

}  // namespace talvio
