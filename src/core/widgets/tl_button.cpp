/*
 * Implements a button that paints its own frame, icon or spinner, and label. Setters store a value
 * and call rebuild, which reapplies whatever depends on it: focus, cursor, size policy, animations
 * and geometry. Hover and press feed an animated level from 0 to 1, which currentStyle passes to
 * the shared style function for both sizing and painting. Mouse, keyboard and accessibility
 * activation all end in press.
 */
#include "core/widgets/tl_button.h"

#include "core/domain/width_class.h"
#include "core/theme/talvio_icons.h"
#include "core/theme/text_block.h"
#include "core/widgets/focus_ring.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace talvio {

namespace {

constexpr int kButtonIconSize = 20;
constexpr int kButtonIconGap = 8;

}  // namespace

TlButton::TlButton(QWidget* parent) : KitWidget(parent) {
  setAttribute(Qt::WA_Hover);
  activeAnimation_.setDuration(TalvioButtonStyle::stateAnimationMs);
  // active_ follows the animation, and each step repaints with a style computed from the new
  // level.
  connect(&activeAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    active_ = value.toDouble();
    update();
  });
  // The plain busy indicator of buttons: one turn every 1.3 s.
  spinnerAnimation_.setStartValue(0.0);
  spinnerAnimation_.setEndValue(1.0);
  spinnerAnimation_.setDuration(1333);
  // -1 loops until stopped; rebuild starts and stops the spinner along with the busy flag.
  spinnerAnimation_.setLoopCount(-1);
  connect(&spinnerAnimation_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  // Must exist before the first rebuild, which dereferences it.
  ring_ = new FocusRing(this, {});
  rebuild();
}

TlButton::TlButton(const QString& label, std::function<void()> onPressed, TlButtonVariant variant, TlButtonSize size,
                   QWidget* parent)
    : TlButton(parent) {
  label_ = label;
  onPressed_ = std::move(onPressed);
  variant_ = variant;
  size_ = size;
  // The delegated constructor already ran rebuild with default members, so it has to run again
  // with the real ones.
  rebuild();
}

void TlButton::setIcon(const QString& icon) {
  icon_ = icon;
  rebuild();
}

void TlButton::setLabel(std::optional<QString> label) {
  label_ = std::move(label);
  rebuild();
}

void TlButton::setOnPressed(std::function<void()> onPressed) {
  onPressed_ = std::move(onPressed);
  rebuild();
}

void TlButton::setVariant(TlButtonVariant variant) {
  variant_ = variant;
  rebuild();
}

void TlButton::setSize(TlButtonSize size) {
  size_ = size;
  rebuild();
}

void TlButton::setBusy(bool busy) {
  busy_ = busy;
  rebuild();
}

void TlButton::setFullWidth(bool fullWidth) {
  fullWidth_ = fullWidth;
  rebuild();
}

// No rebuild here: the flag is read only when the button is shown.
void TlButton::setAutofocus(bool autofocus) { autofocus_ = autofocus; }

void TlButton::setTooltip(std::optional<QString> tooltip) {
  tooltip_ = std::move(tooltip);
  rebuild();
}

int TlButton::height_() const { return resolveButtonHeight(size_, this); }

void TlButton::rebuild() {
  const bool enabled = interactive();
  setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
  // Changing the policy to NoFocus does not take away focus the button already has.
  if (!enabled && hasFocus()) clearFocus();
  setCursor(enabled ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
  setToolTip(iconOnly() ? tooltip_.value_or(QString()) : QString());
  ring_->setOptions({iconOnly() ? 999.0 : 10.0, false, 2, true});
  setSizePolicy(fullWidth_ ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
  // An adaptive button changes height with the window's width class.
  if (size_ == TlButtonSize::adaptive && !widthWatcher_) {
    // Created at most once and kept if the size later changes; its signal then only causes an
    // extra layout and repaint.
    widthWatcher_ = new WidthClassWatcher(this);
    connect(widthWatcher_, &WidthClassWatcher::changed, this, [this] {
      updateGeometry();
      update();
    });
  }
  if (busy_) {
    // Rebuilds happen on any setter call, so a running spinner is left alone to keep its turn.
    if (spinnerAnimation_.state() != QAbstractAnimation::Running) spinnerAnimation_.start();
  } else {
    spinnerAnimation_.stop();
  }
  if (!enabled) {
    // Dropping the press means that a release arriving after the button was disabled does not
    // trigger the action.
    pressed_ = false;
    activeAnimation_.stop();
    active_ = 0;
  }
  updateGeometry();
  update();
  notifyAccessibleChange();
}

TalvioButtonStyle TlButton::currentStyle() const {
  ButtonStyleFlags flags;
  flags.iconOnly = iconOnly();
  flags.small = size_ == TlButtonSize::small;
  ButtonState state;
  state.active = interactive() ? active_ : 0;
  state.focused = hasFocus();
  state.disabled = !interactive();
  return talvioButtonStyle(colors(), variant_, height_(), flags, state);
}

QSize TlButton::sizeHint() const {
  const auto style = currentStyle();
  if (iconOnly()) return {style.height, style.height};
  double width = textWidth(*label_, style.textStyle);
  // Spinner and icon share one slot. Turning busy on keeps the width of a button with an icon, but
  // widens one without by 20 + 8 = 28 px.
  if (busy_ || !icon_.isEmpty()) width += kButtonIconSize + kButtonIconGap;
  return {int(std::ceil(width)) + 2 * style.horizontalPadding, style.height};
}

QSize TlButton::minimumSizeHint() const {
  const auto style = currentStyle();
  if (iconOnly()) return {style.height, style.height};
  // Uses the style's minimum label width, so a layout may squeeze the button below its full label.
  return {style.minimumWidth + 2 * style.horizontalPadding, style.height};
}

void TlButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto style = currentStyle();
  QRectF frame(0, 0, width(), height());
  if (iconOnly()) {
    // An icon-only button stays square and centred even if a layout gives it a wider area.
    const double side = std::min(width(), height());
    frame = QRectF((width() - side) / 2, (height() - side) / 2, side, side);
  }
  style.paintFrame(painter, frame);

  const QRectF content = frame.adjusted(style.horizontalPadding, 0, -style.horizontalPadding, 0);
  const bool leading = busy_ || !icon_.isEmpty();
  double labelWidth = 0;
  if (label_)
    labelWidth = std::min(textWidth(*label_, style.textStyle), content.width() - (leading ? kButtonIconSize + kButtonIconGap : 0));
  // labelWidth can be negative when the button is narrower than its icon and paddings, hence the
  // clamp. An icon with a 40 px label totals 20 + 8 + 40 = 68, so drawing starts 34 px left of the
  // centre.
  const double total = (leading ? kButtonIconSize : 0) + (leading && label_ ? kButtonIconGap : 0) + std::max(0.0, labelWidth);
  double x = content.center().x() - total / 2;
  const double cy = content.center().y();
  if (busy_) {
    // 20 × 20 with 2 px padding: a 16 px ring of stroke 2.
    const QRectF box(x + 2 + 1, cy - 10 + 2 + 1, 14, 14);
    painter.setPen(QPen(style.foreground, 2, Qt::SolidLine, Qt::RoundCap));
    const double turn = spinnerAnimation_.currentValue().toDouble();
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // arc starts at twelve o'clock and the growing negative offset turns it clockwise; at a
    // quarter turn it starts at 90 - 90 = 0 degrees. The sweep of 270 leaves a quarter open.
    painter.drawArc(box, int(-turn * 360 * 16) + 90 * 16, -270 * 16);
  } else if (!icon_.isEmpty()) {
    TalvioIcons::paint(painter, QRectF(x, cy - kButtonIconSize / 2.0, kButtonIconSize, kButtonIconSize), icon_, style.foreground, kButtonIconSize);
  }
  if (leading) x += kButtonIconSize + (label_ ? kButtonIconGap : 0);
  if (label_ && labelWidth > 0) {
    // The extra pixel gives the text some slack over its measured width.
    drawTextLine(painter, QRectF(x, frame.top(), labelWidth + 1, frame.height()), *label_, style.textStyle,
                 style.foreground, Qt::AlignLeft | Qt::AlignVCenter);
  }
}

// Takes both flags, so callers pass the current value of the one they don't change. With the
// activity unchanged and no animation running, a repaint is enough.
void TlButton::setActive(bool hovered, bool pressed) {
  const bool wasActive = hovered_ || pressed_;
  hovered_ = hovered;
  pressed_ = pressed;
  const bool isActive = interactive() && (hovered_ || pressed_);
  if (wasActive == isActive && activeAnimation_.state() != QAbstractAnimation::Running) {
    update();
    return;
  }
  activeAnimation_.stop();
  // Starting from the current level avoids a jump: leaving when the fade has reached 0.4 runs from
  // 0.4 back to 0.
  activeAnimation_.setStartValue(active_);
  activeAnimation_.setEndValue(isActive ? 1.0 : 0.0);
  activeAnimation_.start();
}

void TlButton::enterEvent(QEnterEvent* event) {
  setActive(true, pressed_);
  KitWidget::enterEvent(event);
}

void TlButton::leaveEvent(QEvent* event) {
  setActive(false, pressed_);
  KitWidget::leaveEvent(event);
}

void TlButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !interactive()) {
    // An ignored press can propagate to the parent widget.
    event->ignore();
    return;
  }
  setActive(hovered_, true);
}

void TlButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) {
    event->ignore();
    return;
  }
  const bool inside = rect().contains(event->position().toPoint());
  // The visual state is settled before press, because the action may delete the button. Dragging
  // off before releasing cancels the click and also clears the hover.
  setActive(inside, false);
  if (inside) press();
}

void TlButton::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Auto-repeat is excluded, or holding the key would run the action over and over. Such
      // repeats go on to the base class.
      if (interactive() && !event->isAutoRepeat()) {
        press();
        return;
      }
      break;
    default:
      break;
  }
  KitWidget::keyPressEvent(event);
}

void TlButton::showEvent(QShowEvent* event) {
  KitWidget::showEvent(event);
  // Applies on every show, not just the first, and only while the button is interactive.
  if (autofocus_ && interactive()) setFocus(Qt::OtherFocusReason);
}

void TlButton::press() {
  if (!interactive()) return;
  // The action may delete this button; take a copy first.
  auto action = onPressed_;
  action();
}

QString TlButton::accessibleLabel() const {
  // An explicitly set accessible name comes first, then the label, then the tooltip, which can
  // give an icon-only button its name.
  if (!accessibleName().isEmpty()) return accessibleName();
  if (label_) return *label_;
  return tooltip_.value_or(QString());
}

QAccessible::State TlButton::accessibleState() const {
  QAccessible::State state;
  state.disabled = !interactive();
  state.busy = busy_;
  state.pressed = pressed_;
  return state;
}

bool TlButton::accessiblePress() {
  if (!interactive()) return false;
  // Nothing may touch members after this call, since the action can delete the button; the
  // constant result respects that.
  press();
  return true;
}

}  // namespace talvio
