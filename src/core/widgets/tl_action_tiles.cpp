/*
 * Lays action tiles out in equal columns and paints each as a bordered card with an icon over an
 * elided label. The container derives the column count from its width and the text scale, and uses
 * that same count for its height and for placing the tiles, so the two agree. A tile's busy state
 * is the presence of its spinner, which replaces the icon and goes along with an empty tap
 * handler.
 */
#include "core/widgets/tl_action_tiles.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_spinner.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace talvio {

namespace {

constexpr int kActionTileGap = 8;
constexpr double kActionTileMinWidth = 64;
constexpr int kActionTileIcon = 20;

}  // namespace

TlActionTileView::TlActionTileView(TlActionTile tile, bool compact, QWidget* parent)
    : TlTapTarget(parent, FocusRingOptions{10, false, 2, true}), tile_(std::move(tile)), compact_(compact) {
  setObjectName(tile_.key);
  setOnTap(tile_.onTap);
  setHighlightCorners(10, 10);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TlActionTileView::setBusy(bool busy) {
  // Returning early keeps a repeated call from creating a second spinner over the first.
  if (busy == this->busy()) return;
  if (busy) {
    spinner_ = new TlSpinner(kActionTileIcon, this);
    spinner_->setGeometry(iconBox().toRect());
    // A child created after its parent became visible stays hidden until shown.
    spinner_->show();
    setOnTap({});
  } else {
    delete spinner_;
    // busy(), resizeEvent and paintEvent all read this pointer, so it must not outlive the
    // spinner.
    spinner_ = nullptr;
    setOnTap(tile_.onTap);
  }
  update();
}

QAccessible::State TlActionTileView::accessibleState() const {
  QAccessible::State state = TlTapTarget::accessibleState();
  if (busy()) state.disabled = true;
  return state;
}

QSize TlActionTileView::sizeHint() const {
  const QFontMetricsF metrics(TalvioTypography::caption().font());
  // Padding, icon, gap, label, padding: a 16 px label line gives 56, so a normal tile keeps its
  // minimum of 60, while a 24 px line makes both kinds 64.
  const int content = 8 + kActionTileIcon + 4 + int(std::ceil(metrics.height())) + 8;
  return {64, std::max(compact_ ? 56 : 60, content)};
}

QRectF TlActionTileView::iconBox() const {
  const QFontMetricsF metrics(TalvioTypography::caption().font());
  // Centres icon, gap and label as one block: in a 60 px tile with a 16 px label the icon starts
  // at 10.
  const double top = (height() - (kActionTileIcon + 4 + metrics.height())) / 2;
  return {(width() - kActionTileIcon) / 2.0, top, double(kActionTileIcon), double(kActionTileIcon)};
}

void TlActionTileView::resizeEvent(QResizeEvent* event) {
  TlTapTarget::resizeEvent(event);
  if (spinner_) spinner_->setGeometry(iconBox().toRect());
}

void TlActionTileView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const TalvioColors colors = TalvioColorsContext::colors(this);
  // The half-pixel inset centres the 1 px border on whole pixels and keeps it inside the widget.
  const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(card, 10, 10);
  painter.fillPath(shape, colors.surface);
  painter.save();
  // Keeps the highlight inside the rounded corners; the border is drawn afterwards so that it
  // stays on top.
  painter.setClipPath(shape);
  paintHighlight(painter, QRectF(rect()), 10);
  painter.restore();
  painter.setPen(QPen(colors.border, 1));
  painter.drawPath(shape);

  const QColor ink = compact_ ? colors.ink : colors.brand600;
  const TextStyle style = TalvioTypography::caption();
  const QFontMetricsF metrics(style.font());
  const QRectF icon = iconBox();
  if (!spinner_) TalvioIcons::paint(painter, QRectF(0, icon.top(), width(), icon.height()), tile_.icon, ink, 20);
  painter.setFont(style.font());
  painter.setPen(ink);
  const QRectF labelRect(4, icon.bottom() + 4, width() - 8, metrics.height());
  painter.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop,
                   metrics.elidedText(tile_.label, Qt::ElideRight, labelRect.width()));
}

TlActionTiles::TlActionTiles(const std::vector<TlActionTile>& tiles, bool compact, bool wrapWhenNarrow,
                             QWidget* parent)
    : QWidget(parent), wrapWhenNarrow_(wrapWhenNarrow) {
  for (const TlActionTile& tile : tiles) tiles_.push_back(new TlActionTileView(tile, compact, this));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

int TlActionTiles::columnsFor(double width, int tiles, double textScale, bool wrapWhenNarrow) {
  if (tiles <= 0) return 0;
  // Four tiles in 320 px get (320 - 24) / 4 = 74 px each and stay in one row; at a text scale of
  // 1.25 the limit is 80, so they go into two columns. One or two tiles never change.
  const double each = (width - (tiles - 1) * kActionTileGap) / tiles;
  if (wrapWhenNarrow && each < kActionTileMinWidth * textScale && tiles > 2) return 2;
  return tiles;
}

double TlActionTiles::textScale() const {
  // The scaled size of 12 px text over 12: the desktop's font settings show here.
  return std::max(1.0, QFontInfo(TalvioTypography::caption().font()).pixelSize() / 12.0);
}

int TlActionTiles::heightForWidth(int width) const {
  if (tiles_.empty()) return 0;
  const int columns = columnsFor(width, int(tiles_.size()), textScale(), wrapWhenNarrow_);
  // Rounds up: five tiles in two columns need three rows, which at 60 px per tile is 3 × 60 + 2 ×
  // 8 = 196.
  const int rows = (int(tiles_.size()) + columns - 1) / columns;
  const int tile = tiles_.front()->sizeHint().height();
  return rows * tile + (rows - 1) * kActionTileGap;
}

QSize TlActionTiles::sizeHint() const {
  if (tiles_.empty()) return {0, 0};
  // Asks for 64 px per tile, just enough for a single row at a text scale of 1.
  const int width = int(tiles_.size()) * 64 + (int(tiles_.size()) - 1) * kActionTileGap;
  return {width, heightForWidth(width)};
}

// No minimum width, so the row can be squeezed until it wraps; the height follows the current
// width.
QSize TlActionTiles::minimumSizeHint() const { return {0, heightForWidth(std::max(width(), 1))}; }

void TlActionTiles::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void TlActionTiles::place() {
  if (tiles_.empty()) return;
  const int columns = this->columns();
  const double each = (width() - (columns - 1) * kActionTileGap) / double(columns);
  const int tileHeight = tiles_.front()->sizeHint().height();
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    const int column = int(i) % columns;
    const int row = int(i) / columns;
    // Both edges are rounded from exact positions, so errors do not add up: three columns in 200
    // px get widths 61, 62 and 61, and the last ends at 200.
    const int x = int(std::round(column * (each + kActionTileGap)));
    const int right = int(std::round(column * (each + kActionTileGap) + each));
    tiles_[i]->setGeometry(x, row * (tileHeight + kActionTileGap), right - x, tileHeight);
  }
  // The height depends on the width: the layout above asks again.
  if (height() != heightForWidth(width())) updateGeometry();
}

}  // namespace talvio
