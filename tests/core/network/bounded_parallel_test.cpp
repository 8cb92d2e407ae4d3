#include "core/network/bounded_parallel.h"

#include "core/utils/delay.h"
#include "core/utils/wait_for.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <QString>

#include <chrono>
#include <stdexcept>
#include <vector>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using std::chrono::milliseconds;

// Counts the actions in flight and records when each one started.
struct Tracker {
  FakeClock clock;
  int running = 0;
  int maxRunning = 0;
  std::vector<int> startOrder;
  std::vector<milliseconds> startedAt;

  milliseconds elapsed() const {
    return std::chrono::duration_cast<milliseconds>(clock.monotonicNow() - std::chrono::hours(1));
  }
};

QCoro::Task<QString> tracked(Tracker& tracker, int item, milliseconds takes, bool fails = false) {
  ++tracker.running;
  tracker.maxRunning = std::max(tracker.maxRunning, tracker.running);
  tracker.startOrder.push_back(item);
  tracker.startedAt.push_back(tracker.elapsed());
  co_await delayFor(takes, tracker.clock);
  --tracker.running;
  if (fails) throw std::runtime_error("item " + std::to_string(item) + " failed");
  co_return QStringLiteral("r%1").arg(item);
}

TEST(BoundedParallelTest, NoItemsGiveAnEmptyListWithoutCallingTheAction) {
  int calls = 0;
  auto result = waitForTask(boundedParallel(std::vector<int>{}, [&](int) -> QCoro::Task<int> {
    ++calls;
    co_return 0;
  }));
  EXPECT_TRUE(result.empty());
  EXPECT_EQ(calls, 0);
}

TEST(BoundedParallelTest, KeepsInputOrderWithAtMostFourInFlight) {
  Tracker tracker;
  // The first item is the slowest; the rest take 10, 20 or 30 ms.
  auto task = boundedParallel(std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, [&](int item) {
    return tracked(tracker, item, milliseconds(item == 0 ? 200 : 10 * (item % 3 + 1)));
  });
  EXPECT_EQ(tracker.running, 4);  // four start at once
  EXPECT_EQ(tracker.startOrder, (std::vector<int>{0, 1, 2, 3}));

  for (int step = 0; step < 300; ++step) tracker.clock.advance(milliseconds(1));
  const auto results = waitForTask(std::move(task), milliseconds(1000));

  EXPECT_EQ(results, (std::vector<QString>{"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9"}));
  EXPECT_EQ(tracker.maxRunning, 4);
  EXPECT_EQ(tracker.running, 0);
  EXPECT_EQ(tracker.startOrder, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // A new action starts the moment one finishes (item 3 at 10 ms, item 1 at 20 ms,
  // items 2 and 4 at 30 ms, ...), while the slow first item holds its slot.
  EXPECT_EQ(tracker.startedAt,
            (std::vector<milliseconds>{milliseconds(0), milliseconds(0), milliseconds(0), milliseconds(0),
                                       milliseconds(10), milliseconds(20), milliseconds(30), milliseconds(30),
                                       milliseconds(40), milliseconds(50)}));
}

TEST(BoundedParallelTest, FewerItemsThanTheLimitAllStartAtOnce) {
  Tracker tracker;
  auto task = boundedParallel(QList<int>{5, 6}, [&](int item) { return tracked(tracker, item, milliseconds(5)); });
  EXPECT_EQ(tracker.running, 2);
  tracker.clock.advance(milliseconds(5));
  EXPECT_EQ(waitForTask(std::move(task), milliseconds(1000)), (std::vector<QString>{"r5", "r6"}));
}

TEST(BoundedParallelTest, AFailureEndsOneWorkerAndSurfacesAfterTheRest) {
  Tracker tracker;
  const std::vector<int> items{0, 1, 2, 3, 4, 5, 6, 7};
  auto task = boundedParallel(items, [&](int item) {
    // Item 2 fails first (at 5 ms), item 0 later (at 8 ms).
    return tracked(tracker, item, milliseconds(item == 2 ? 5 : item == 0 ? 8 : 10), item == 0 || item == 2);
  });
  for (int step = 0; step < 100; ++step) tracker.clock.advance(milliseconds(1));

  try {
    waitForTask(std::move(task), milliseconds(1000));
    FAIL() << "expected the first error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "item 2 failed");
  }
  // The two surviving workers still took every remaining item.
  EXPECT_EQ(tracker.startOrder, items);
  EXPECT_EQ(tracker.running, 0);
}

}  // namespace
}  // namespace talvio
