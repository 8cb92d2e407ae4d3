/*
 * Draws a rounded, bordered card in the theme's colours and offers it as a widget. The widget
 * looks up the colours at each paint, so a repaint is enough to show changed ones.
 */
#include "features/auth/presentation/auth_card_surface.h"

#include "core/theme/theme_scope.h"

#include <QPainter>

namespace talvio {

void paintAuthCard(QPainter& painter, const QRect& rect, const TalvioColors& colors) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(colors.border, 1));
  painter.setBrush(colors.surface);
  // A 1 px pen straddles its path, so the half-pixel inset keeps the line inside `rect` and on
  // whole pixels. The radius of 15.5 plus half the pen gives an outer corner of 16.
  painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 15.5, 15.5);
}

AuthCardSurface::AuthCardSurface(QWidget* parent) : QWidget(parent) {}

void AuthCardSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintAuthCard(painter, rect(), TalvioColorsContext::colors(this));
}

}  // namespace talvio
