#pragma once

#include "ffi_client.h"

#include <QImage>

namespace talvio::callmedia {

// The largest picture of a peer that is kept: a larger one is scaled down to
// fit (a peer decides what it sends, and each frame is copied out of the
// library).
inline constexpr int kRemoteFrameMaxPixels = 1920 * 1080;
inline constexpr int kRemoteFrameMaxSide = 1920;

// A copy of a peer's RGBA frame that the library lends for the call, at most
// the largest size kept; null when the frame is not a readable picture or no
// memory can be had for it. On the library's threads.
QImage acceptRemoteFrame(const proto::VideoBufferInfo& buffer);

}  // namespace talvio::callmedia
