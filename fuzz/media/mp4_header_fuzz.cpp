// A file picked as a video, as the MP4 header reader walks it. Reading may find
// nothing; it must never crash, read outside the input, or give a value that
// breaks its promises.
#include "features/media/data/mp4_header_reader.h"

#include <QBuffer>
#include <QByteArray>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace talvio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::ReadOnly)) std::abort();
  const std::optional<VideoInfo> info = readMp4Header(buffer);
  if (!info) return 0;
  // Width and height come together, each within 1..16384.
  if (info->width.has_value() != info->height.has_value()) std::abort();
  if (info->width && (*info->width < 1 || *info->width > 16384 || *info->height < 1 || *info->height > 16384)) {
    std::abort();
  }
  // A duration is whole milliseconds, from 1 ms to 24 hours.
  if (info->duration) {
    const auto micros = info->duration->count();
    if (micros < 1000 || micros > 86'400'000'000LL || micros % 1000 != 0) std::abort();
  }
  if (!info->duration && !info->width) std::abort();
  return 0;
}
