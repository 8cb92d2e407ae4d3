/*
 * Paints the strip's rule as a filled rectangle on its first or last pixel row.
 */
#include "core/widgets/tl_ruled_strip.h"

#include "core/theme/theme_scope.h"

#include <QPainter>

namespace talvio {

void TlRuledStrip::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(QRect(0, top_ ? 0 : height() - 1, width(), 1), TalvioColorsContext::colors(this).border);
}

}  // namespace talvio
