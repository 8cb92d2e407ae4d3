/*
 * Builds a menu as a rounded card around a scrolled column of tappable rows. The card's
 * constructor turns each item into a row, wires its tap to the shared callback and installs itself
 * as the row's event filter, so Up and Down reach the card before the row. Each row paints its own
 * icon, label and divider; the card paints only its fill and outline. Arrow-key stepping relies on
 * rows_ keeping the order in which the rows are stacked.
 */
#include "core/widgets/tl_menu_card.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/theme_scope.h"
#include "core/theme/text_block.h"
#include "core/widgets/shadow_painter.h"
#include "core/widgets/tl_scroll.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace talvio {

namespace {

constexpr int rowMinHeight = 48;
constexpr int sidePadding = 16;
constexpr int kMenuCardIconGap = 12;
constexpr int labelPadding = 12;

}  // namespace

TlMenuRow::TlMenuRow(TlMenuItem item, bool last, QWidget* parent)
    : TlTapTarget(parent, {0, true, 2, true}), item_(std::move(item)), last_(last) {
  if (item_.key) setKey(*item_.key);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TlMenuRow::sizeHint() const {
  const int label = int(std::ceil(TalvioTypography::body().lineHeight()));
  const int width = sidePadding + TalvioIcons::controlSize + kMenuCardIconGap +
                    int(std::ceil(textWidth(item_.label, TalvioTypography::body()))) + sidePadding;
  // The label may push the row past the minimum: a 30 px line needs 30 + 2 * 12 = 54, while a 20
  // px line stays at 48.
  return {width, std::max(rowMinHeight, label + 2 * labelPadding)};
}

void TlMenuRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto c = colors();
  paintHighlight(painter, QRectF(rect()));
  const QColor ink = item_.destructive ? c.danger : c.ink;
  const double cy = height() / 2.0;
  const int iconSize = TalvioIcons::controlSize;
  if (!item_.icon.isEmpty()) {
    TalvioIcons::paint(painter, QRectF(sidePadding, cy - iconSize / 2.0, iconSize, iconSize), item_.icon, ink);
  }
  // The icon's space is kept even when the item has none, so the labels of all rows start at the
  // same x.
  const double x = sidePadding + iconSize + kMenuCardIconGap;
  drawTextLine(painter, QRectF(x, labelPadding, width() - x - sidePadding, height() - 2 * labelPadding), item_.label,
               TalvioTypography::body(), ink);
  // Painted last, over the highlight, in the row's own bottom pixel, so the divider adds nothing
  // to the height.
  if (!last_) painter.fillRect(QRectF(0, height() - 1, width(), 1), c.border);
}

TlMenuCard::TlMenuCard(std::vector<TlMenuItem> items, std::function<void(const QVariant&)> onSelected, int width,
                       bool border, std::optional<QString> semanticLabel, QWidget* parent)
    : KitContainer(parent), onSelected_(std::move(onSelected)), width_(width), border_(border) {
  setAccessibleRole(QAccessible::PopupMenu);
  if (semanticLabel) setAccessibleName(*semanticLabel);
  scroll_ = new TlScrollView(this);
  // The rows take the focus, not the scroll view around them.
  scroll_->setFocusPolicy(Qt::NoFocus);
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* row = new TlMenuRow(std::move(items[i]), i + 1 == items.size(), page);
    // Highlights follow the card's rounded corners.
    const double inner = radius - (border_ ? 1 : 0);
    // Inside a 1 px outline the radius is 15 instead of 16. A single row is both first and last
    // and gets both pairs of corners.
    row->setHighlightCorners(i == 0 ? inner : 0, i + 1 == items.size() ? inner : 0);
    row->setOnTap([this, row] {
      // The callback may close the menu and delete this card; take a copy first.
      auto onSelected = onSelected_;
      const QVariant value = row->item().value;
      if (onSelected) onSelected(value);
    });
    row->installEventFilter(this);
    column->addWidget(row);
    rows_.push_back(row);
  }
  // Takes up spare height below the rows when the card is taller than they need.
  column->addStretch(1);
  scroll_->setPage(page);
  // Its width unless a narrow window gives it less (the menu never leaves the window).
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void TlMenuCard::setItemRole(QAccessible::Role role) {
  for (TlMenuRow* row : rows_) row->setAccessibleRole(role);
}

// Sums the size hints, not the laid-out heights, so it holds before any layout has run. Three 48
// px rows with an outline give 144 + 2 = 146.
int TlMenuCard::contentHeight() const {
  int height = 0;
  for (const auto* row : rows_) height += row->sizeHint().height();
  return height + (border_ ? 2 : 0);
}

QSize TlMenuCard::sizeHint() const { return {width_, contentHeight()}; }

// A zero minimum lets the host squeeze the card below its content; the scroll view then makes the
// rest reachable.
QSize TlMenuCard::minimumSizeHint() const { return {0, 0}; }

void TlMenuCard::resizeEvent(QResizeEvent* event) {
  KitContainer::resizeEvent(event);
  // Child widgets paint over their parent, so the scroll view must stay off the outline's pixel.
  const int inset = border_ ? 1 : 0;
  scroll_->setGeometry(rect().adjusted(inset, inset, -inset, -inset));
}

void TlMenuCard::paintShadow(QPainter& painter, const QRectF& box, const QWidget* card) {
  ShadowPainter::paint(painter, box, radius, TalvioColorsContext::shadows(card).large);
}

void TlMenuCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto c = TalvioColorsContext::colors(this);
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()), radius, radius);
  painter.fillPath(box, c.surfaceRaised);
  if (border_) {
    painter.setPen(QPen(c.border, 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the 1 px stroke on the outermost pixels, which keeps it sharp
    // and inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
  }
}

bool TlMenuCard::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (key != Qt::Key_Down && key != Qt::Key_Up) return false;
  const auto it = std::find(rows_.begin(), rows_.end(), watched);
  if (it == rows_.end()) return false;
  const auto index = std::distance(rows_.begin(), it);
  const auto count = static_cast<std::ptrdiff_t>(rows_.size());
  // Up adds count - 1 rather than subtracting 1, so the remainder is never negative. With three
  // rows, Up from 0 gives 2 and Down from 2 gives 0.
  const auto next = (index + (key == Qt::Key_Down ? 1 : count - 1)) % count;
  rows_[std::size_t(next)]->setFocus(key == Qt::Key_Down ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  scroll_->ensureWidgetVisible(rows_[std::size_t(next)], 0, 0);
  return true;
}

}  // namespace talvio
