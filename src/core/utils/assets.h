#pragma once

#include <QString>

namespace talvio {

// The folder of the assets shipped beside the app library (data/assets).
QString assetsDirectory();

// The full path of an asset given by its path under assets/, such as
// "assets/fonts/figtree/OFL.txt".
QString assetPath(const QString& assetKey);

// Adds the bundled fonts to the font database; returns how many were added.
int registerBundledFonts();

}  // namespace talvio
