/*
 * Turns a frame in the library's memory into a picture with memory of its own, copied row by row
 * or scaled down, so that nothing points at the lent buffer afterwards.
 */
#include "remote_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace talvio::callmedia {

QImage acceptRemoteFrame(const proto::VideoBufferInfo& buffer) {
  const std::uint64_t width = buffer.width();
  const std::uint64_t height = buffer.height();
  if (width == 0 || height == 0 || buffer.data_ptr() == 0 || buffer.type() != proto::RGBA) return {};
  // Sides QImage can describe, whatever the peer sent.
  if (width > 32'767 || height > 32'767) return {};
  const std::uint64_t stride = buffer.stride() ? buffer.stride() : width * 4;
  // A row shorter than its pixels would make the reads below run past the buffer.
  if (stride < width * 4) return {};
  const auto* source = reinterpret_cast<const uchar*>(buffer.data_ptr());
  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);

  // The tightest limit wins: 1920x1920 passes the side limit but has too many pixels, so the scale
  // is sqrt(0.5625) = 0.75 and the result 1440x1440.
  const double scale = std::min({1.0, std::sqrt(double(kRemoteFrameMaxPixels) / (double(w) * h)),
                                 double(kRemoteFrameMaxSide) / w, double(kRemoteFrameMaxSide) / h});
  if (scale < 1.0) {
    // Read in place, scaled into a picture of its own.
    const QImage lent(source, w, h, static_cast<qsizetype>(stride), QImage::Format_RGBA8888);
    // A 32767x1 strip scales to a height below 1, which truncates to 0; it is raised to 1.
    const int scaledWidth = std::max(1, static_cast<int>(w * scale));
    const int scaledHeight = std::max(1, static_cast<int>(h * scale));
    return lent.scaled(scaledWidth, scaledHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  }
  QImage frame(w, h, QImage::Format_RGBA8888);
  if (frame.isNull()) return {};
  for (int row = 0; row < h; ++row) {
    std::memcpy(frame.scanLine(row), source + static_cast<std::uint64_t>(row) * stride, width * 4);
  }
  return frame;
}

}  // namespace talvio::callmedia
