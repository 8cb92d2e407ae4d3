/*
 * Draws one selectable row and reports it to assistive technology as a radio choice. The row does
 * not change its own selection on a tap: it runs the callback, and the owner calls setSelected().
 */
#include "core/widgets/tl_mute_option.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/text_block.h"

#include <QPainter>

namespace talvio {

MuteOption::MuteOption(MuteDuration value, bool selected, std::function<void()> onTap, bool autofocus, QWidget* parent)
    : TlTapTarget(parent, {6, true, 2, true}), value_(value), selected_(selected), autofocus_(autofocus) {
  setKey(MuteDurations::key(value));
  setHighlightRole(ColorRole::bg);
  setOnTap(std::move(onTap));
  setMinimumHeight(48);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MuteOption::setSelected(bool selected) {
  selected_ = selected;
  update();
  // A repaint alone would leave assistive technology with the old checked state.
  notifyAccessibleChange();
}

void MuteOption::showEvent(QShowEvent* event) {
  TlTapTarget::showEvent(event);
  if (autofocus_ && interactive()) setFocus(Qt::OtherFocusReason);
}

void MuteOption::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintHighlight(painter, QRectF(rect()));
  const auto c = colors();
  // The lowest pixel row is the divider, so the check and the label use height() - 1.
  painter.fillRect(QRect(0, height() - 1, width(), 1), c.border);
  // At a width of 320 the check spans 296 to 316 and the label ends at 284, after a 12 px gap.
  // Unselected, the label runs to 316.
  double right = width() - 4;
  if (selected_) {
    right -= 20;
    TalvioIcons::paint(painter, QRectF(right, 0, 20, height() - 1), tlIcon("check"), c.brand600, 20);
    right -= 12;
  }
  drawTextLine(painter, QRectF(4, 0, std::max(0.0, right - 4), height() - 1), MuteDurations::label(value_, texts()),
               TalvioTypography::body(), c.ink);
}

QAccessible::State MuteOption::accessibleState() const {
  QAccessible::State state = TlTapTarget::accessibleState();
  state.checkable = true;
  state.checked = selected_;
  return state;
}

}  // namespace talvio
