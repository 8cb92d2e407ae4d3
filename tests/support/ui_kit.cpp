/*
 * Gives test widgets the application's look and turns them into images whose pixels can be
 * compared.
 */
#include "support/ui_kit.h"

#include "core/theme/talvio_style.h"
#include "core/utils/assets.h"

#include <QApplication>
#include <QWidget>

#include <cstdlib>

namespace talvio {

void ensureUiKit() {
  // The initialiser of a function-local static runs on the first call only; qApp must exist by
  // then.
  static const bool ready = [] {
    registerBundledFonts();
    installTalvioLook(*qApp);
    return true;
  }();
  (void)ready;
}

QImage grabImage(QWidget& widget) {
  widget.ensurePolished();
  return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage grabTransparent(QWidget& widget) {
  widget.ensurePolished();
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // DrawWindowBackground is left out, so pixels that nothing paints keep the transparent fill.
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image.convertToFormat(QImage::Format_ARGB32);
}

// With tolerance 2, reds of 100 and 102 match but 100 and 103 do not.
bool sameColor(const QColor& a, const QColor& b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

QColor pixelAt(const QImage& image, int x, int y) { return QColor::fromRgba(image.pixel(x, y)); }

}  // namespace talvio
