#pragma once

#include "core/widgets/tl_tap_target.h"

#include <QString>

#include <functional>
#include <vector>

namespace talvio {

class TlSpinner;

struct TlActionTile {
  QString icon;
  QString label;
  QString key;
  std::function<void()> onTap;
};

// One action tile: a bordered card with the icon over the label (brand-coloured,
// or ink when compact), one button for assistive technology. While busy a
// spinner stands in for the icon and the tile does nothing.
class TlActionTileView final : public TlTapTarget {
  Q_OBJECT
 public:
  TlActionTileView(TlActionTile tile, bool compact, QWidget* parent = nullptr);
  const QString& label() const { return tile_.label; }
  void setBusy(bool busy);
  bool busy() const { return spinner_ != nullptr; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override { return tile_.label; }
  QAccessible::State accessibleState() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRectF iconBox() const;

  TlActionTile tile_;
  bool compact_;
  TlSpinner* spinner_ = nullptr;
};

// Tiles in equal widths, 8 px apart, in one row. With `wrapWhenNarrow`, three
// or more tiles that would get under 64 px each (times the text scale) go in
// two columns that wrap into rows.
class TlActionTiles final : public QWidget {
  Q_OBJECT
 public:
  TlActionTiles(const std::vector<TlActionTile>& tiles, bool compact, bool wrapWhenNarrow, QWidget* parent = nullptr);

  static int columnsFor(double width, int tiles, double textScale, bool wrapWhenNarrow = true);
  int columns() const { return columnsFor(width(), int(tiles_.size()), textScale(), wrapWhenNarrow_); }
  const std::vector<TlActionTileView*>& tiles() const { return tiles_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  double textScale() const;
  void place();

  std::vector<TlActionTileView*> tiles_;
  bool wrapWhenNarrow_;
};

}  // namespace talvio
