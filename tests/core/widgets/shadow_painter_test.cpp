#include "core/widgets/shadow_painter.h"
#include "support/ui_kit.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

QImage shadowOf(QSize canvas, QRectF box, double radius, const TalvioShadow& shadow) {
  QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  ShadowPainter::paint(painter, box, radius, shadow);
  painter.end();
  return image.convertToFormat(QImage::Format_ARGB32);
}

TEST(ShadowPainterTest, LargeShadowFallsBelowTheBoxAndFades) {
  const auto shadow = talvioLightShadows().large.front();
  const QRectF box(100, 60, 240, 160);
  const QImage image = shadowOf(QSize(440, 340), box, 16, shadow);
  const int cx = int(box.center().x());
  // Under the middle of the box: the full shadow colour.
  EXPECT_TRUE(sameColor(pixelAt(image, cx, int(box.center().y())), shadow.color, 3));
  // Below the box the shadow reaches further than above it (offset 12 down).
  const int below = pixelAt(image, cx, int(box.bottom()) + 10).alpha();
  const int above = pixelAt(image, cx, int(box.top()) - 10).alpha();
  EXPECT_GT(below, above);
  EXPECT_GT(below, 0);
  // Far away: nothing.
  EXPECT_EQ(pixelAt(image, 5, 5).alpha(), 0);
  // Left and right edges are mirror images.
  EXPECT_NEAR(pixelAt(image, int(box.left()) - 8, 150).alpha(), pixelAt(image, int(box.right()) + 8, 150).alpha(), 2);
  EXPECT_GT(ShadowPainter::extent(talvioLightShadows().large).bottom(),
            ShadowPainter::extent(talvioLightShadows().large).top());
}

TEST(ShadowPainterTest, NineSlicesMatchADirectRendering) {
  // A small box takes the direct path; a tall one of the same width the sliced path.
  const auto shadow = talvioDarkShadows().large.front();
  const QImage small = shadowOf(QSize(300, 300), QRectF(50, 50, 200, 130), 10, shadow);
  const QImage tall = shadowOf(QSize(300, 500), QRectF(50, 50, 200, 300), 10, shadow);
  // Both boxes blur their top and left edges alike.
  for (int y = 10; y < 60; y += 5) EXPECT_NEAR(pixelAt(small, 150, y).alpha(), pixelAt(tall, 150, y).alpha(), 3) << y;
  for (int x = 10; x < 60; x += 5) EXPECT_NEAR(pixelAt(small, x, 127).alpha(), pixelAt(tall, x, 127).alpha(), 3) << x;
}

}  // namespace
}  // namespace talvio
