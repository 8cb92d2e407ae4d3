/*
 * Gives bottom sheets their shared look and position: a painted handle, a placement calculation
 * and a background fill.
 */
#include "core/widgets/tl_bottom_sheet.h"

#include "core/theme/theme_scope.h"

#include <QLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace talvio {

TlSheetHandle::TlSheetHandle(QWidget* parent) : QWidget(parent) { setFixedSize(40, 4); }

void TlSheetHandle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(TalvioColorsContext::colors(this).borderStrong);
  painter.drawRoundedRect(QRectF(rect()), 2, 2);
}

QRect bottomSheetPlacement(const QWidget& page, const QSize& window) {
  // The page must have a layout. In an 800 by 600 window, a page wanting 250 px lands at y 350,
  // and one wanting 700 is cut to 600 at y 0.
  const int wanted = page.layout()->totalHeightForWidth(window.width());
  const int height = std::min(wanted > 0 ? wanted : page.sizeHint().height(), window.height());
  return {0, window.height() - height, window.width(), height};
}

void paintBottomSheet(QWidget& sheet, const QColor& fill) {
  QPainter painter(&sheet);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  // The extra 16 px equal the corner radius, so the lower curves begin at the sheet's bottom edge
  // and are clipped.
  shape.addRoundedRect(QRectF(0, 0, sheet.width(), sheet.height() + 16), 16, 16);
  painter.fillPath(shape, fill);
}

}  // namespace talvio
