/*
 * Paints soft box shadows by blurring a rounded rectangle's alpha mask and tinting it. Small
 * shapes are rendered whole on each call; larger ones are drawn from a cached image cut into nine
 * slices, so boxes of different sizes share one blur. `extent` tells how much room the shadows
 * need around a box, using the same three-sigma reach as the painting. Lengths are logical units
 * until `blurredShape` scales them to device pixels.
 */
#include "core/widgets/shadow_painter.h"

#include <QCache>
#include <QImage>
#include <QMarginsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace talvio::ShadowPainter {

namespace {

// A separable Gaussian blur of an 8-bit alpha image, in place.
void blurAlpha(QImage& image, double sigma) {
  // A sigma near zero would leave the mask as it is, and zero would divide by zero in the kernel.
  if (sigma <= 0.01) return;
  // Three sigmas hold nearly all of a Gaussian's weight: sigma 2 gives radius 6 and 13 weights.
  const int radius = int(std::ceil(sigma * 3));
  std::vector<float> kernel(2 * radius + 1);
  float sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    kernel[i + radius] = std::exp(-(i * i) / float(2 * sigma * sigma));
    sum += kernel[i + radius];
  }
  // The weights must add up to 1, or the blur would lighten or darken the inside of the shape.
  for (auto& k : kernel) k /= sum;
  const int w = image.width();
  const int h = image.height();
  std::vector<float> line(std::max(w, h));
  std::vector<float> out(std::max(w, h));
  auto pass = [&](int count, int length, auto get, auto set) {
    for (int n = 0; n < count; ++n) {
      // Each line is copied first, so values already blurred don't feed into their neighbours.
      for (int i = 0; i < length; ++i) line[i] = get(n, i);
      for (int i = 0; i < length; ++i) {
        float acc = 0;
        for (int k = -radius; k <= radius; ++k) {
          const int j = i + k;
          // Samples beyond the edge count as transparent, which suits a shape with empty room
          // around it.
          if (j >= 0 && j < length) acc += line[j] * kernel[k + radius];
        }
        out[i] = acc;
      }
      for (int i = 0; i < length; ++i) set(n, i, out[i]);
    }
  };
  pass(
      h, w, [&](int y, int x) { return float(image.constScanLine(y)[x]); },
      [&](int y, int x, float v) { image.scanLine(y)[x] = uchar(std::clamp(std::lround(v), 0L, 255L)); });
  pass(
      w, h, [&](int x, int y) { return float(image.constScanLine(y)[x]); },
      [&](int x, int y, float v) { image.scanLine(y)[x] = uchar(std::clamp(std::lround(v), 0L, 255L)); });
}

// The blurred shape of a rounded rectangle of `size` with `radius`, `margin` of room around it.
QImage blurredShape(QSizeF size, double radius, double sigma, int margin, double scale, const QColor& color) {
  const QSize pixels(int(std::ceil((size.width() + 2 * margin) * scale)),
                     int(std::ceil((size.height() + 2 * margin) * scale)));
  QImage alpha(pixels, QImage::Format_Alpha8);
  alpha.fill(0);
  {
    QPainter p(&alpha);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(margin, margin), size), radius, radius);
    p.fillPath(path, Qt::black);
  }
  blurAlpha(alpha, sigma * scale);
  QImage colored(pixels, QImage::Format_ARGB32_Premultiplied);
  colored.fill(color);
  {
    QPainter p(&colored);
    // DestinationIn keeps the fill colour and multiplies it by the mask's alpha, so a translucent
    // shadow colour stays translucent.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, alpha);
  }
  colored.setDevicePixelRatio(scale);
  return colored;
}

}  // namespace

double sigmaOf(double blurRadius) { return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0; }

QMarginsF extent(const std::vector<TalvioShadow>& shadows) {
  QMarginsF margins;
  for (const auto& s : shadows) {
    // For blur 10 sigma is 6.27 and the reach 19. With no spread and an offset of 4 downwards the
    // margins are 19 at the sides, 15 above and 23 below; starting from zero, they never go
    // negative.
    const double reach = std::ceil(sigmaOf(s.blurRadius) * 3) + s.spreadRadius;
    margins.setLeft(std::max(margins.left(), reach - s.offset.x()));
    margins.setRight(std::max(margins.right(), reach + s.offset.x()));
    margins.setTop(std::max(margins.top(), reach - s.offset.y()));
    margins.setBottom(std::max(margins.bottom(), reach + s.offset.y()));
  }
  return margins;
}

void paint(QPainter& painter, const QRectF& box, double radius, const TalvioShadow& shadow) {
  if (shadow.color.alpha() == 0 || box.isEmpty()) return;
  const double spread = shadow.spreadRadius;
  const QRectF shape = box.translated(shadow.offset).adjusted(-spread, -spread, spread, spread);
  if (shape.width() <= 0 || shape.height() <= 0) return;
  // The spread changes the radius with the shape, and the clamp stops it at half the shorter side,
  // a full pill.
  const double r = std::clamp(radius + spread, 0.0, std::min(shape.width(), shape.height()) / 2);
  const double sigma = sigmaOf(shadow.blurRadius);
  const int margin = int(std::ceil(sigma * 3));
  const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;

  // Corners reach `margin` out and `r + margin` in; between them one column stretches.
  const int corner = int(std::ceil(r)) + 2 * margin;
  const double innerCorner = corner - margin;
  if (shape.width() < 2 * innerCorner + 1 || shape.height() < 2 * innerCorner + 1) {
    const QImage image = blurredShape(shape.size(), r, sigma, margin, scale, shadow.color);
    painter.drawImage(shape.topLeft() - QPointF(margin, margin), image);
    return;
  }
  static QCache<QString, QImage> cache(64);
  // Box size and offset are left out because the slices don't depend on them. Anything new that
  // alters the blurred image has to join the key.
  const QString key = QStringLiteral("%1|%2|%3|%4").arg(r).arg(sigma).arg(shadow.color.rgba64()).arg(scale);
  QImage* slices = cache.object(key);
  if (!slices) {
    const double side = 2 * innerCorner + 1;
    slices = new QImage(blurredShape(QSizeF(side, side), r, sigma, margin, scale, shadow.color));
    // The cache owns the image from here on. Each entry costs 1, so it holds up to 64 and drops
    // the least recently used.
    cache.insert(key, slices);
  }
  const QImage& image = *slices;
  const double full = 2 * corner + 1;  // logical size of the slice image
  const QRectF target = shape.adjusted(-margin, -margin, margin, margin);
  const double xs[] = {target.left(), target.left() + corner, target.right() - corner, target.right()};
  const double ys[] = {target.top(), target.top() + corner, target.bottom() - corner, target.bottom()};
  // The source middle is a single logical unit. In the example the image is 63 + 2 * 19 = 101
  // wide, cut at 50 and 51, and the cuts are multiplied by the scale because the source rectangle
  // is in image pixels.
  const double sx[] = {0, double(corner), double(corner + 1), full};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const QRectF to(QPointF(xs[col], ys[row]), QPointF(xs[col + 1], ys[row + 1]));
      const QRectF from(QPointF(sx[col] * scale, sx[row] * scale), QPointF(sx[col + 1] * scale, sx[row + 1] * scale));
      if (to.isEmpty()) continue;
      painter.drawImage(to, image, from);
    }
  }
}

void paint(QPainter& painter, const QRectF& box, double radius, const std::vector<TalvioShadow>& shadows) {
  // Drawn in list order, so later shadows lie on top of earlier ones.
  for (const auto& shadow : shadows) paint(painter, box, radius, shadow);
}

}  // namespace talvio::ShadowPainter
