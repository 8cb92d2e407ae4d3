#pragma once

#include "core/theme/talvio_colors.h"

#include <QWidget>

class QPainter;

namespace talvio {

// Paints the auth card's fill, border and corners over `rect`.
void paintAuthCard(QPainter& painter, const QRect& rect, const TalvioColors& colors);

// The card behind the auth layouts: `surface` fill, a 1 px `border` line and
// corners of radius 16. Its children are laid out by the caller and stay
// separate nodes for assistive technology.
class AuthCardSurface : public QWidget {
  Q_OBJECT

 public:
  explicit AuthCardSurface(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace talvio
