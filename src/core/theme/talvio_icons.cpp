/*
 * Draws named SVG glyphs in a requested colour. paint() asks pixmap() for a rendering, which
 * recolours the text from svgSource() and rasterises it. Two caches avoid repeated work: one holds
 * file contents by name, the other finished pixmaps.
 */
#include "core/theme/talvio_icons.h"

#include "core/utils/assets.h"

#include <QCache>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace talvio::TalvioIcons {

namespace {

QString iconPath(const QString& name) {
  return assetPath(QStringLiteral("assets/icons/outline/") + name + QStringLiteral(".svg"));
}

QByteArray svgSource(const QString& name) {
  static QCache<QString, QByteArray> sources(256);
  if (auto* cached = sources.object(name)) return *cached;
  // Names come from code, but keep them to the set's own file names.
  for (QChar c : name) {
    // Without dots or slashes a name cannot leave the icon folder: "arrow-left" passes, "../lock"
    // gives an empty result.
    if (!(c.isLower() || c.isDigit() || c == QLatin1Char('-'))) return {};
  }
  QFile file(iconPath(name));
  if (!file.open(QIODevice::ReadOnly)) return {};
  auto* data = new QByteArray(file.readAll());
  // The cache takes ownership. At the default cost of 1 the entry fits, so data is still valid for
  // the return.
  sources.insert(name, data);
  return *data;
}

}  // namespace

bool exists(const QString& name) { return !svgSource(name).isEmpty(); }

QPixmap pixmap(const QString& name, int size, const QColor& color, double devicePixelRatio) {
  static QCache<QString, QPixmap> rendered(512);
  // Everything that affects the pixels is in the key; a field left out would return a wrong
  // rendering.
  const QString key = QStringLiteral("%1|%2|%3|%4").arg(name).arg(size).arg(color.rgba64()).arg(devicePixelRatio);
  if (auto* cached = rendered.object(key)) return *cached;
  QByteArray source = svgSource(name);
  if (source.isEmpty() || size <= 0) return {};
  // The colour goes into the SVG as #rrggbb, which has no alpha, so transparency is applied as
  // painter opacity below.
  QColor opaque = color;
  opaque.setAlpha(255);
  source.replace("currentColor", opaque.name(QColor::HexRgb).toLatin1());
  QSvgRenderer renderer(source);
  // Rounded up to whole device pixels: size 20 at ratio 1.33 is 26.6, so 27.
  const int side = int(std::ceil(size * devicePixelRatio));
  QPixmap pixmap(side, side);
  pixmap.fill(Qt::transparent);
  {
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(color.alphaF());
    renderer.render(&painter, QRectF(0, 0, side, side));
  }
  // Set only after painting, because the drawing above counts in device pixels; set earlier, the
  // painter would scale its coordinates.
  pixmap.setDevicePixelRatio(devicePixelRatio);
  rendered.insert(key, new QPixmap(pixmap));
  return pixmap;
}

void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color, int size) {
  const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const QPixmap glyph = pixmap(name, size, color, ratio);
  if (glyph.isNull()) return;
  const QPointF topLeft(rect.center().x() - size / 2.0, rect.center().y() - size / 2.0);
  // The target is in logical units and the source in device pixels. In a 40 by 40 rectangle, size
  // 20 starts at (10, 10).
  painter.drawPixmap(QRectF(topLeft, QSizeF(size, size)), glyph, QRectF(glyph.rect()));
}

}  // namespace talvio::TalvioIcons
