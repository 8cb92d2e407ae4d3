#include "core/utils/process_memory.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

double anonymousResidentMb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("RssAnon:")) return line.mid(8).trimmed().split(' ').first().toDouble() / 1024.0;
  }
  return -1;
}

// What a video player does with its frames: blocks of a few megabytes, each
// freed while smaller blocks made after it live on.
TEST(ConfigureAllocator, LargeBlocksGoBackToTheSystemWhenFreed) {
  configureAllocator();
  constexpr std::size_t frame = 4 << 20;
  const double before = anonymousResidentMb();
  ASSERT_GT(before, 0);
  std::vector<void*> kept;
  for (int i = 0; i < 8; ++i) {
    void* block = std::malloc(frame);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, frame);
    // Neither the block nor its contents may be optimised away.
    asm volatile("" : : "r"(block) : "memory");
    kept.push_back(std::malloc(64));
    std::free(block);
  }
  const double after = anonymousResidentMb();
  for (void* small : kept) std::free(small);
  EXPECT_LT(after - before, 2.0) << "the heap kept freed frames";
}

}  // namespace
}  // namespace talvio
