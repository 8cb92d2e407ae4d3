#pragma once

#include <QByteArray>

class QThreadPool;

namespace talvio {

// The threads that decode and shrink the pictures of bubbles and tiles: a
// few, so a screenful of new pictures never takes every core from the UI
// thread (the viewer's own decode does not queue behind them).
QThreadPool* mediaPicturePool();

// The most pixels a picture may have to be decoded at all: JPEGs decode scaled
// down inside the codec, other formats whole before they are scaled.
inline constexpr qint64 kMediaJpegPixelBudget = 100'000'000;
inline constexpr qint64 kMediaPixelBudget = 36'000'000;

// The longest shorter side, in logical pixels, that a thumbnail is shown at:
// the tallest bubble tile (wider pictures cover it at its height).
inline constexpr int kThumbnailShortSide = 360;

// kThumbnailShortSide in pixels of the sharpest screen attached. UI thread.
int thumbnailShortSidePixels();

// A downloaded thumbnail cut down to what bubbles and tiles show, so that the
// memory cache keeps no more of a picture than is drawn: a picture announced
// (`mimeType`) and read as JPEG or PNG whose shorter side passes `shortSide`
// pixels comes back upright with that shorter side, in its own format.
// Anything else (not such a picture, past the pixel budget, small already, or
// no smaller once encoded again) comes back as it was. Safe on any thread.
QByteArray shrinkThumbnailBytes(const QByteArray& bytes, const QString& mimeType, int shortSide);

}  // namespace talvio
