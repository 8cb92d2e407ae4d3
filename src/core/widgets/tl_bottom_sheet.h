#pragma once

#include <QColor>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace talvio {

// The 40 × 4 fully rounded handle at the top of a bottom sheet, in `border-strong`.
class TlSheetHandle final : public QWidget {
 public:
  explicit TlSheetHandle(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Where a bottom sheet whose content is `page` sits in `window`: full width at
// the bottom, as tall as the page wants at that width, never taller than the window.
QRect bottomSheetPlacement(const QWidget& page, const QSize& window);

// Fills `sheet` in `fill`, rounded at the top only: the lower corners sit below the window's edge.
void paintBottomSheet(QWidget& sheet, const QColor& fill);

}  // namespace talvio
