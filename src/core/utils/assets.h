#pragma once

#include <QString>

namespace talvio {

// The folder the app library was loaded from (data/): the modules it opens
// sit there, and its assets under it.
QString appLibraryDirectory();

// The folder of the assets shipped beside the app library (data/assets).
QString assetsDirectory();

// The full path of an asset given by its path under assets/, such as
// "assets/fonts/figtree/OFL.txt".
QString assetPath(const QString& assetKey);

// Starts reading the desktop's font configuration on a thread of its own.
// That read is most of what the first text costs, and it needs no
// application object, so it runs while the toolkit starts. Call it once,
// before the application object exists.
void startReadingFontConfiguration();

// Starts adding the bundled fonts to the font database on a thread of its
// own, while the instance check runs. Call it once, after the application
// object exists and before any text is measured.
void startRegisteringBundledFonts();

// Waits for an adding that startRegisteringBundledFonts() started, if nothing
// has waited for it yet. The adding uses the application's font database, so
// the application object must not end before it: a start that hands over to a
// running instance ends within milliseconds.
void waitForBundledFonts();

// Adds the bundled fonts to the font database, or waits for the adding that
// startRegisteringBundledFonts() started; returns how many were added. Text
// measured before would resolve to a fallback face that the font cache keeps.
// Waits for a read started by startReadingFontConfiguration() first.
int registerBundledFonts();

}  // namespace talvio
