#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace talvio {

// An icon of the bundled set as code names it: tlIcon("arrow-left"). The build
// checks every name written so against the set, and refuses a line that names
// an icon as a bare string (cmake/check_icons.cmake).
constexpr const char* tlIcon(const char* name) { return name; }

// Glyphs of the bundled outline icon set, named by the set's file names
// ("arrow-left", "lock", "alert-triangle"). Drawn in any colour at any size;
// rendered pixmaps are cached.
namespace TalvioIcons {

inline constexpr int controlSize = 20;

// True when the set has a glyph of that name.
bool exists(const QString& name);
// The glyph in `color`, `size` logical pixels square at `devicePixelRatio`;
// a null pixmap when the glyph is missing.
QPixmap pixmap(const QString& name, int size, const QColor& color, double devicePixelRatio = 1.0);
// Draws the glyph centred in `rect` at `size`.
void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color, int size = controlSize);

}  // namespace TalvioIcons

}  // namespace talvio
