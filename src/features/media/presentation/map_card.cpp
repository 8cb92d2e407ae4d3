/*
 * Draws a small decorative map from a pair of coordinates. The coordinates become one integer
 * seed, the seed starts a number sequence, and that sequence places the park, water and streets,
 * so equal seeds and sizes give the same picture. The card paints that picture inside a rounded
 * clip and lays the pin over it. New coordinates need no cached state to be cleared, because the
 * seed is worked out again at every paint.
 */
#include "features/media/presentation/map_card.h"

#include "core/theme/talvio_icons.h"
#include "features/messages/domain/message_content.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <random>

namespace talvio {

namespace {

qint64 mapCardRound(double value) { return qint64(std::round(value)); }

// Numbers in [0, 1) and one yes/no from one seeded sequence.
class MapCardSequence {
 public:
  explicit MapCardSequence(qint64 seed) : engine_(quint64(seed)) {}
  bool yesNo() { return (engine_() >> 63) != 0; }
  // Keeps the top 53 of 64 bits, as many as a double holds exactly, and scales them by 2^-53, so
  // the largest result stays just below 1.
  double next() { return double(engine_() >> 11) * 0x1.0p-53; }

 private:
  std::mt19937_64 engine_;
};

void mapCardRoad(QPainter& painter, QPointF from, QPointF to, double width, const TalvioColors& colors) {
  painter.setBrush(Qt::NoBrush);
  // The border line is 2 wider than the street drawn over it, which leaves an edge of 1 on each
  // side. Swapping the two passes would hide the street.
  painter.setPen(QPen(colors.border, width + 2, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(from, to);
  painter.setPen(QPen(colors.surface, width, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(from, to);
}

}  // namespace

qint64 mapSeed(double latitude, double longitude) {
  // Whatever the numbers, the arithmetic stays in range: a place off the map
  // draws the map of 0, 0.
  if (!isPlaceOnEarth(latitude, longitude)) latitude = longitude = 0;
  const qint64 a = mapCardRound(latitude * 1000);
  const qint64 b = mapCardRound(longitude * 1000);
  // For 52.52, 13.405 this is 52520 * 31 + 13405 = 1641525. The sign is dropped below, so a place
  // and its exact opposite in both signs share a seed.
  const qint64 sum = a * 31 + b;
  return sum < 0 ? -sum : sum;
}

void paintMap(QPainter& painter, double w, double h, const TalvioColors& colors, qint64 seed) {
  if (w <= 0 || h <= 0) return;
  MapCardSequence random(seed);
  // Street width follows the shorter side within 3 to 7: a 320 x 160 card gives 160 * 0.035 = 5.6.
  const double r = std::clamp(std::min(w, h) * 0.035, 3.0, 7.0);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(QRectF(0, 0, w, h), colors.surfaceSunken);

  // Each call moves the sequence on, so adding, removing or reordering a draw changes every shape
  // after it.
  const bool leftBlock = random.yesNo();
  const double top = (0.08 + 0.1 * random.next()) * h;
  QPainterPath block;
  block.addRoundedRect(QRectF(leftBlock ? 0.04 * w : 0.66 * w, top, 0.3 * w, 0.34 * h), 0.06 * h, 0.06 * h);
  painter.fillPath(block, colors.success100);

  const double y0 = (0.72 + 0.12 * random.next()) * h;
  QPainterPath water(QPointF(-0.05 * w, y0));
  water.cubicTo(QPointF(0.3 * w, y0 - 0.22 * h), QPointF(0.6 * w, y0 + 0.18 * h), QPointF(1.05 * w, y0 - 0.06 * h));
  painter.strokePath(water, QPen(colors.brand100, 0.13 * h, Qt::SolidLine, Qt::FlatCap));

  for (int i = 1; i <= 3; ++i) {
    // Streets sit near the quarters of the width and shift by at most 0.04 of it, too little for
    // neighbours to meet.
    const double x = (i / 4.0 + (random.next() - 0.5) * 0.08) * w;
    mapCardRoad(painter, QPointF(x, -r), QPointF(x, h + r), r, colors);
  }
  for (int i = 1; i <= 2; ++i) {
    const double y = (i / 3.0 + (random.next() - 0.5) * 0.08) * h;
    mapCardRoad(painter, QPointF(-r, y), QPointF(w + r, y), r, colors);
  }
  const double startY = (0.15 + 0.3 * random.next()) * h;
  const double endY = (0.45 + 0.3 * random.next()) * h;
  mapCardRoad(painter, QPointF(-2 * r, startY), QPointF(w + 2 * r, endY), 2 * r, colors);
  painter.restore();
}

MapCard::MapCard(Config config, QWidget* parent) : KitWidget(parent), config_(std::move(config)) {
  setExcludedFromAccessibility(!config_.label);
}

void MapCard::setConfig(Config config) {
  config_ = std::move(config);
  setExcludedFromAccessibility(!config_.label);
  notifyAccessibleChange();
  update();
}

void MapCard::paintEvent(QPaintEvent*) {
  if (width() <= 0 || height() <= 0) return;
  const TalvioColors c = colors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), config_.radius, config_.radius);
  painter.setClipPath(clip);
  paintMap(painter, width(), height(), c, mapSeed(config_.latitude, config_.longitude));
  if (!config_.showPin) return;
  const double size = config_.pinSize;
  // The pin is raised by 0.8 of its size: at size 28 in a height of 160 it spans 43.6 to 71.6,
  // ending above the middle at 80.
  const QRectF pin(width() / 2.0 - size / 2, height() / 2.0 - size / 2 - 0.8 * size, size, size);
  // A soft halo in the surface colour keeps the pin readable on any street.
  const double blur = std::max(1.0, 0.2 * size);
  painter.setOpacity(0.35);
  for (const QPointF& d : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)}) {
    TalvioIcons::paint(painter, pin.translated(d * blur * 0.5), tlIcon("map-pin"), c.surface, int(size));
  }
  painter.setOpacity(1);
  TalvioIcons::paint(painter, pin, tlIcon("map-pin"), c.brand600, int(size));
}

}  // namespace talvio
