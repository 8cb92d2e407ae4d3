/*
 * Turns a variant, a height and a momentary state into the finished look of a button, and paints
 * its frame. talvioButtonStyle() takes the rest and active colours from buttonPalette(), blends
 * them by state.active and fades them when disabled. paintFrame() then needs only the resulting
 * style and a rectangle. Text and icon are not drawn here.
 */
#include "core/theme/talvio_button_style.h"

#include "core/domain/width_class.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace talvio {

int resolveButtonHeight(TlButtonSize size, const QWidget* context) {
  switch (size) {
    case TlButtonSize::large:
      return 48;
    case TlButtonSize::medium:
      return 44;
    case TlButtonSize::desktop:
      return 40;
    case TlButtonSize::small:
      return 32;
    case TlButtonSize::adaptive:
      // Without a context the window's width is unknown, and the taller 44 is used.
      return context && WidthClassContext::isTwoPane(*context) ? 40 : 44;
  }
  return 44;
}

// The initialisers are positional: background, foreground, border, each as a rest and active pair.
// A transparent border makes paintFrame() skip the outline.
TlButtonPalette buttonPalette(const TalvioColors& c, TlButtonVariant variant) {
  const QColor none(Qt::transparent);
  switch (variant) {
    case TlButtonVariant::primary:
      return {c.brand600, c.brand700, c.onBrand, c.onBrand, c.brand600, c.brand700};
    case TlButtonVariant::secondary:
      return {c.surface, c.surfaceSunken, c.ink, c.ink, c.borderStrong, c.borderStrong};
    case TlButtonVariant::ghost:
      return {none, c.brand100, c.brand600, c.brand700, none, none};
    case TlButtonVariant::danger:
      return {c.danger, c.danger, c.onDanger, c.onDanger, c.danger, c.danger};
    case TlButtonVariant::dangerGhost:
      return {none, c.danger100, c.danger, c.danger, c.borderStrong, c.borderStrong};
    case TlButtonVariant::dangerText:
      return {none, c.danger100, c.danger, c.danger, none, none};
    case TlButtonVariant::plain:
      return {none, c.surfaceSunken, c.ink, c.ink, none, none};
  }
  return {};
}

TalvioButtonStyle talvioButtonStyle(const TalvioColors& colors, TlButtonVariant variant, int height,
                                    ButtonStyleFlags flags, ButtonState state) {
  const auto palette = buttonPalette(colors, variant);
  // Keeps an animation that overshoots within the two palette colours: 1.1 counts as 1.
  const double t = std::clamp(state.active, 0.0, 1.0);
  const double dim = state.disabled ? disabledAlpha : 1.0;
  TalvioButtonStyle style;
  style.textStyle = flags.small ? TalvioTypography::small().withWeight(600) : TalvioTypography::strongBody();
  style.background = withAlphaFactor(lerpColor(palette.background, palette.activeBackground, t), dim);
  style.foreground = withAlphaFactor(lerpColor(palette.foreground, palette.activeForeground, t), dim);
  // The focus border replaces the variant's own, so it also shows on variants with a transparent
  // one, and it is not dimmed when disabled.
  if (flags.focusSide && state.focused) {
    style.borderColor = colors.focus;
    style.borderWidth = 2;
  } else {
    style.borderColor = withAlphaFactor(lerpColor(palette.border, palette.activeBorder, t), dim);
    style.borderWidth = 1;
  }
  style.circle = flags.iconOnly;
  style.horizontalPadding = flags.iconOnly ? 0 : flags.small ? 12 : 16;
  style.height = height;
  // As wide as it is high at least, so the circle is not cut down by a narrow label-less button.
  style.minimumWidth = flags.iconOnly ? height : 0;
  style.cursor = state.disabled ? Qt::ForbiddenCursor : Qt::PointingHandCursor;
  return style;
}

void TalvioButtonStyle::paintFrame(QPainter& painter, const QRectF& rect) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The outline lies inside the shape, as a border side does.
  const double inset = borderColor.alpha() > 0 ? borderWidth / 2 : 0;
  // A pen paints half its width on each side of the path. With a 2 px border the path moves in by
  // 1 and the radius drops from 10 to 9, so the stroke's outer edge meets the rectangle's.
  const QRectF shape = rect.adjusted(inset, inset, -inset, -inset);
  const double r = circle ? std::min(shape.width(), shape.height()) / 2 : std::max(0.0, radius - inset);
  QPainterPath path;
  path.addRoundedRect(shape, r, r);
  if (background.alpha() > 0) {
    QPainterPath fill;
    // The fill uses the full rectangle and the outer radius, not the inset path, so it reaches
    // under the whole outline and leaves no gap between them.
    const double outer = circle ? std::min(rect.width(), rect.height()) / 2 : radius;
    fill.addRoundedRect(rect, outer, outer);
    painter.fillPath(fill, background);
  }
  if (borderColor.alpha() > 0 && borderWidth > 0) {
    painter.setPen(QPen(borderColor, borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
  }
  painter.restore();
}

}  // namespace talvio
