#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

namespace talvio {

// The kit's card: `surface` with a 1 px `border` line and 16 px corners.
class TlCard final : public QWidget {
 public:
  using QWidget::QWidget;

  // The card's outline over `fill`, for widgets that draw more on top of it.
  static void paintFrame(QPainter& painter, const QRect& rect, const QColor& border, const QColor& fill);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace talvio
