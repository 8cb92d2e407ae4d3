/*
 * Checks the record of which seqs of a thread have been read without a hole. Each chat has at most
 * one run, with both ends included: noteRead widens or replaces it, covers asks whether a span
 * lies wholly inside it, and forget drops it.
 */
#include "features/messages/data/thread_watermarks.h"

#include <gtest/gtest.h>

#include <vector>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using Range = ThreadWatermarks::Range;

// Each case: the runs thread reads saw, in order, then the run that results.
TEST(ThreadWatermarksTest, ReadsThatMeetWidenTheRunAndNewerSeparateOnesReplaceIt) {
  struct Case {
    const char* name;
    std::vector<Range> reads;
    std::optional<Range> expected;
  };
  // Runs that touch are joined even if they share no seq: 101 to 150 and 151 to 200 become 101 to
  // 200. Between 150 and 301 there is a hole, so only the run with the higher seqs is kept,
  // whichever was read first.
  const std::vector<Case> cases = {
      {"nothing read", {}, std::nullopt},
      {"one newest page", {{151, 200}}, Range{151, 200}},
      {"older page touching it", {{151, 200}, {101, 150}}, Range{101, 200}},
      {"gap filled up to the newest", {{101, 150}, {151, 230}}, Range{101, 230}},
      {"overlapping reads", {{120, 200}, {100, 140}}, Range{100, 200}},
      {"a newer run after a hole replaces the old one", {{101, 150}, {301, 350}}, Range{301, 350}},
      {"an older separate run leaves the newest alone", {{301, 350}, {101, 150}}, Range{301, 350}},
      {"seqs below 1 count from 1", {{-5, 10}}, Range{1, 10}},
      {"an empty read changes nothing", {{151, 200}, {90, 80}}, Range{151, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThreadWatermarks marks;
    for (const Range& read : c.reads) marks.noteRead(QStringLiteral("c1"), read.low, read.high);
    EXPECT_EQ(marks.range(QStringLiteral("c1")), c.expected);
    // c2 was never read, so it must stay without a run: chats do not share one.
    EXPECT_FALSE(marks.range(QStringLiteral("c2")).has_value());
  }
}

TEST(ThreadWatermarksTest, CoversOnlyWhatWasReadAndForgetsWithTheChat) {
  ThreadWatermarks marks;
  marks.noteRead(QStringLiteral("c1"), 101, 200);
  EXPECT_TRUE(marks.covers(QStringLiteral("c1"), 101, 200));
  EXPECT_TRUE(marks.covers(QStringLiteral("c1"), 150, 160));
  // One seq outside is enough to fail: 100 lies just below the run, and 201 in the next check just
  // above it.
  EXPECT_FALSE(marks.covers(QStringLiteral("c1"), 100, 150));
  EXPECT_FALSE(marks.covers(QStringLiteral("c1"), 150, 201));
  EXPECT_FALSE(marks.covers(QStringLiteral("c2"), 150, 160));
  marks.forget(QStringLiteral("c1"));
  EXPECT_FALSE(marks.covers(QStringLiteral("c1"), 150, 160));
}

}  // namespace
}  // namespace talvio
