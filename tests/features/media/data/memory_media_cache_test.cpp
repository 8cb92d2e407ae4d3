/*
 * Fills a `MemoryMediaCache` with byte arrays sized in MiB and reads back which entries survive,
 * so the tests fix its eviction order and its byte and entry counts. Entries are told apart by
 * attachment id and variant together, and `write` may drop older entries to make room. `read` does
 * more than look up: it renews an entry's place in the eviction order, so the order of reads in a
 * test matters.
 */
#include "features/media/data/memory_media_cache.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

constexpr qint64 kMiB = 1024 * 1024;

Attachment item(const QString& id) {
  Attachment a;
  a.id = id;
  return a;
}

// Both halves reach 100 MiB, which is over the budget, while the 70 MiB left at the end fits.
TEST(MemoryMediaCacheTest, KeepsTheMostRecentlyUsedWithinItsBudget) {
  MemoryMediaCache cache;
  cache.write(item("a"), MediaVariant::original, QByteArray(60 * kMiB, 'a'));
  cache.write(item("b"), MediaVariant::original, QByteArray(40 * kMiB, 'b'));
  EXPECT_FALSE(cache.read(item("a"), MediaVariant::original));
  EXPECT_TRUE(cache.read(item("b"), MediaVariant::original));

  MemoryMediaCache lru;
  lru.write(item("old"), MediaVariant::original, QByteArray(30 * kMiB, 'o'));
  lru.write(item("new"), MediaVariant::original, QByteArray(30 * kMiB, 'n'));
  // This read makes "old" more recent than "new". Without it the third write, which brings the
  // total to 30 + 30 + 40 = 100 MiB, would push out "old" instead.
  ASSERT_TRUE(lru.read(item("old"), MediaVariant::original));
  lru.write(item("third"), MediaVariant::original, QByteArray(40 * kMiB, 't'));
  EXPECT_TRUE(lru.read(item("old"), MediaVariant::original));
  EXPECT_FALSE(lru.read(item("new"), MediaVariant::original));
  EXPECT_EQ(lru.usedBytes(), 70 * kMiB);
}

TEST(MemoryMediaCacheTest, TooLargeBytesAreNeverKeptAndRewritesCountOnce) {
  MemoryMediaCache cache;
  cache.write(item("a"), MediaVariant::thumbnail, "old");
  cache.write(item("a"), MediaVariant::thumbnail, QByteArray(97 * kMiB, 'x'));
  // A refused write leaves the earlier value under the same key in place.
  EXPECT_EQ(cache.read(item("a"), MediaVariant::thumbnail), QByteArray("old"));
  cache.write(item("a"), MediaVariant::thumbnail, "newer");
  EXPECT_EQ(cache.read(item("a"), MediaVariant::thumbnail), QByteArray("newer"));
  // Only "newer" counts, 5 bytes; adding the replaced "old" would give 8.
  EXPECT_EQ(cache.usedBytes(), 5);
  EXPECT_EQ(cache.entryCount(), 1);
}

TEST(MemoryMediaCacheTest, EvictRemovesEveryVariantOfTheIdsOnly) {
  MemoryMediaCache cache;
  cache.write(item("m1"), MediaVariant::original, "1o");
  cache.write(item("m1"), MediaVariant::thumbnail, "1t");
  cache.write(item("m10"), MediaVariant::original, "10");
  // An empty id list evicts nothing; it does not stand for everything.
  cache.evict({});
  EXPECT_EQ(cache.entryCount(), 3);
  cache.evict({QStringLiteral("m1")});
  EXPECT_FALSE(cache.read(item("m1"), MediaVariant::original));
  EXPECT_FALSE(cache.read(item("m1"), MediaVariant::thumbnail));
  EXPECT_TRUE(cache.read(item("m10"), MediaVariant::original));
  // Only "10" is left, 2 bytes: ids match whole, so "m1" does not take "m10" with it.
  EXPECT_EQ(cache.usedBytes(), 2);
  cache.clear();
  EXPECT_EQ(cache.usedBytes(), 0);
  EXPECT_EQ(cache.entryCount(), 0);
}

}  // namespace
}  // namespace talvio
