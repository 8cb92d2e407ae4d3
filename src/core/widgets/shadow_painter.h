#pragma once

#include "core/theme/talvio_shadows.h"

#include <QRectF>

#include <vector>

class QPainter;

namespace talvio {

// Paints box shadows under rounded rectangles. Each blurred corner and edge is
// rendered once per (radius, blur, spread, colour, scale) into a nine-slice
// image and cached, so a floating panel costs nine image draws per shadow.
namespace ShadowPainter {

// The blur sigma of a blur radius (radius × 0.57735 + 0.5).
double sigmaOf(double blurRadius);

// The shadow of a box at `box` with corner `radius`, offset, spread and blurred.
void paint(QPainter& painter, const QRectF& box, double radius, const TalvioShadow& shadow);
void paint(QPainter& painter, const QRectF& box, double radius, const std::vector<TalvioShadow>& shadows);

// How far the shadows reach beyond the box on each side (for widget margins).
QMarginsF extent(const std::vector<TalvioShadow>& shadows);

}  // namespace ShadowPainter

}  // namespace talvio
