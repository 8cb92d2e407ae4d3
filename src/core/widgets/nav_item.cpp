/*
 * Draws a tappable icon and label in one of three forms, with an optional count badge as a child
 * widget. The form picks the sizes, the colours and the way selection shows, while the tap target
 * base supplies the highlight and the tap handling. The badge is positioned on resize and the rest
 * is painted by hand, so the offsets in `placeBadge` and `paintEvent` have to change together.
 */
#include "core/widgets/nav_item.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/text_block.h"
#include "core/widgets/tl_count_badge.h"

#include <QPainter>

namespace talvio {

NavItem::NavItem(Form form, Params params, std::function<void()> onTap, QWidget* parent)
    : TlTapTarget(parent), form_(form), params_(std::move(params)) {
  setOnTap(std::move(onTap));
  if (form_ == Form::settingsNav) setHighlightCorners(10, 10);
  if (params_.badgeCount > 0) {
    badge_ = new TlCountBadge(params_.badgeCount, false, this);
    if (params_.badgeLabel) badge_->setSemanticsLabel(params_.badgeLabel(params_.badgeCount));
  }
  // The phone bar form may grow sideways to share the bar's width; the height stays at the hint in
  // each form.
  setSizePolicy(form_ == Form::phoneBar ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize NavItem::sizeHint() const {
  switch (form_) {
    case Form::phoneBar:
      return {72, 56};
    case Form::desktopMenu:
      return {240, 48};
    case Form::settingsNav:
      break;
  }
  return {280, 44};
}

QSize NavItem::minimumSizeHint() const { return {48, sizeHint().height()}; }

QAccessible::State NavItem::accessibleState() const {
  QAccessible::State state = TlTapTarget::accessibleState();
  // The desktop menu form ignores `selected` when painting too, so it reports no selection state.
  if (form_ != Form::desktopMenu) {
    state.selectable = true;
    state.selected = params_.selected;
  }
  return state;
}

void NavItem::resizeEvent(QResizeEvent* event) {
  TlTapTarget::resizeEvent(event);
  placeBadge();
}

void NavItem::placeBadge() {
  if (!badge_) return;
  const QSize size = badge_->sizeHint();
  badge_->resize(size);
  if (form_ == Form::phoneBar) {
    // At the icon's top end.
    const int iconLeft = (width() - 24) / 2;
    // At a width of 72 the icon starts at 24, so the badge goes to x = 42, over the icon's last 6
    // px, and to y = 2, 6 px above the icon's top at 8.
    badge_->move(iconLeft + 18, std::max(0, 8 - 6));
  } else {
    const double labelWidth = textWidth(params_.label, TalvioTypography::body());
    // Left inset, icon, gap, label and a further gap: a label 80 px wide puts the badge at x =
    // 144. The first three add up to the 56 where `paintEvent` starts the label, and the font must
    // match as well.
    badge_->move(static_cast<int>(20 + 20 + 16 + labelWidth + 8), (height() - size.height()) / 2);
  }
}

void NavItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto c = colors();
  switch (form_) {
    case Form::phoneBar: {
      paintHighlight(painter, QRectF(rect()));
      const QColor tint = params_.selected ? c.brand600 : c.inkMuted;
      const double left = (width() - 24) / 2.0;
      TalvioIcons::paint(painter, QRectF(left, 8, 24, 24), params_.icon, tint, 24);
      drawTextLine(painter, QRectF(0, 36, width(), 16), params_.label, TalvioTypography::caption(), tint,
                   Qt::AlignHCenter | Qt::AlignVCenter);
      break;
    }
    case Form::desktopMenu: {
      paintHighlight(painter, QRectF(rect()));
      TalvioIcons::paint(painter, QRectF(20, (height() - 20) / 2.0, 20, 20), params_.icon, c.inkMuted, 20);
      drawTextLine(painter, QRectF(56, 0, width() - 76, height()), params_.label, TalvioTypography::body(), c.ink);
      break;
    }
    case Form::settingsNav: {
      if (params_.selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(c.brand100);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
      } else {
        paintHighlight(painter, QRectF(rect()), 10);
      }
      const QColor tint = params_.selected ? c.brand600 : c.ink;
      TalvioIcons::paint(painter, QRectF(12, (height() - 20) / 2.0, 20, 20), params_.icon,
                         params_.selected ? c.brand600 : c.inkMuted, 20);
      const TextStyle style = params_.selected ? TalvioTypography::body().withWeight(600) : TalvioTypography::body();
      drawTextLine(painter, QRectF(44, 0, width() - 56, height()), params_.label, style, tint);
      break;
    }
  }
}

}  // namespace talvio
