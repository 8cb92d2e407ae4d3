/*
 * Puts a fixed-size square icon on top of the shared tap target. The base class holds the action
 * and decides whether the button is interactive; painting and the accessible state both ask it, so
 * look and spoken state agree. The setters for icon and label do nothing when the value is
 * unchanged.
 */
#include "features/media/presentation/media_icon_button.h"

#include "core/theme/talvio_icons.h"

#include <QPainter>

namespace talvio {

MediaIconButton::MediaIconButton(QString icon, QString label, std::function<void()> onTap, QString key, int side,
                                 int iconSize, ColorRole role, QWidget* parent)
    : TlTapTarget(parent, FocusRingOptions{double(side) / 2, false, 2, true}),
      icon_(std::move(icon)),
      label_(std::move(label)),
      side_(side),
      iconSize_(iconSize),
      role_(role) {
  setKey(key);
  setToolTip(label_);
  setFixedSize(side_, side_);
  setInertCursor(Qt::ArrowCursor);
  setOnTap(std::move(onTap));
}

void MediaIconButton::setIcon(const QString& icon) {
  if (icon == icon_) return;
  icon_ = icon;
  update();
}

void MediaIconButton::setLabel(const QString& label) {
  if (label == label_) return;
  label_ = label;
  setToolTip(label_);
  // The label is also the accessible name, so a change has to be announced as well as put in the
  // tooltip.
  notifyAccessibleChange();
}

void MediaIconButton::setAction(std::function<void()> onTap) { setOnTap(std::move(onTap)); }

QAccessible::State MediaIconButton::accessibleState() const {
  QAccessible::State state = TlTapTarget::accessibleState();
  // Overrides the base state, so a button without an action is reported as disabled.
  state.disabled = !interactive();
  return state;
}

void MediaIconButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintHighlight(painter, rect(), side_ / 2.0);
  QColor color = colors().role(role_);
  // The muted colour replaces the configured role entirely.
  if (!interactive()) color = withAlphaFactor(colors().inkMuted, 0.5);
  TalvioIcons::paint(painter, QRectF(rect()), icon_, color, iconSize_);
}

}  // namespace talvio
