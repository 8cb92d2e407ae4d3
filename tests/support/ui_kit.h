#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>

class QWidget;

namespace talvio {

// Readies the widget kit once per test process: bundled fonts and the app-wide look.
void ensureUiKit();

// The widget as it shows: its window background behind it.
QImage grabImage(QWidget& widget);
// The widget alone on a transparent image: what it paints itself.
QImage grabTransparent(QWidget& widget);

// True when the two colours differ by at most `tolerance` in each 8-bit channel.
bool sameColor(const QColor& a, const QColor& b, int tolerance = 2);

// The colour at (x, y) of an image, opaque channels compared as drawn.
QColor pixelAt(const QImage& image, int x, int y);

}  // namespace talvio
