// What is kept of a peer's frame: copied at its size up to 1920x1080 pixels,
// scaled down above, nothing of a frame that is not a readable picture.

#include "remote_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace talvio::callmedia {
namespace TALVIO_FILE_LOCAL {

// The returned buffer carries only the address of `pixels`, so the vector must outlive it and keep
// its storage while the frame is read. Row padding is filled with 0x80 as well.
proto::VideoBufferInfo rgbaBuffer(std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height,
                                  std::uint32_t stride) {
  pixels.assign(static_cast<std::size_t>(stride) * height, 0x80);
  proto::VideoBufferInfo buffer;
  buffer.set_type(proto::RGBA);
  buffer.set_width(width);
  buffer.set_height(height);
  buffer.set_stride(stride);
  buffer.set_data_ptr(reinterpret_cast<std::uint64_t>(pixels.data()));
  return buffer;
}

TEST(RemoteFrameTest, FramesAreKeptAtMostAtTheLargestSize) {
  struct Case {
    const char* what;
    std::uint32_t width;
    std::uint32_t height;
    QSize kept;
  };
  // Two limits show here. The strip has only 800,000 pixels but is too long, so 1920/8000 brings
  // its height from 100 to 24; the square is held by area, as 1440 x 1440 equals 1920 x 1080.
  const Case cases[] = {
      {"the call's own size", 960, 540, {960, 540}},
      {"full HD", 1920, 1080, {1920, 1080}},
      {"a portrait phone picture", 1080, 1920, {1080, 1920}},
      {"4K", 3840, 2160, {1920, 1080}},
      {"a strip wider than any screen", 8000, 100, {1920, 24}},
      {"a square too large", 4000, 4000, {1440, 1440}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> pixels;
    // Rows are 64 bytes longer than their pixels (3904 instead of 3840 at width 960), so the
    // stride cannot be taken as width times four.
    const QImage kept = acceptRemoteFrame(rgbaBuffer(pixels, c.width, c.height, c.width * 4 + 64));
    EXPECT_EQ(kept.size(), c.kept);
    EXPECT_LE(static_cast<qint64>(kept.width()) * kept.height(), kRemoteFrameMaxPixels);
    // A uniform picture keeps its colour when scaled, so one exact value fits every case.
    EXPECT_EQ(kept.pixelColor(kept.width() / 2, kept.height() / 2), QColor(0x80, 0x80, 0x80, 0x80));
  }
}

TEST(RemoteFrameTest, AFrameThatIsNoReadablePictureIsDropped) {
  std::vector<std::uint8_t> pixels;
  // Each buffer starts out readable and then has a single field changed.
  auto noData = rgbaBuffer(pixels, 640, 480, 640 * 4);
  noData.set_data_ptr(0);
  auto strideTooShort = rgbaBuffer(pixels, 640, 480, 640 * 4);
  // A row of 640 RGBA pixels needs 2560 bytes.
  strideTooShort.set_stride(100);
  auto otherFormat = rgbaBuffer(pixels, 640, 480, 640 * 4);
  otherFormat.set_type(proto::I420);
  auto empty = rgbaBuffer(pixels, 640, 480, 640 * 4);
  empty.set_width(0);
  auto beyondAnyPicture = rgbaBuffer(pixels, 2, 2, 8);
  beyondAnyPicture.set_width(100'000);
  for (const auto& buffer : {noData, strideTooShort, otherFormat, empty, beyondAnyPicture}) {
    EXPECT_TRUE(acceptRemoteFrame(buffer).isNull());
  }
}

}  // namespace
}  // namespace talvio::callmedia
