/*
 * Tests the two ways to put a limit on a task: waitAtMost tells whether it ended in time, and
 * valueWithin gives its value or nothing. Task and limit share one FakeClock, so advancing it
 * decides which comes first. Passing the limit does not cancel the task, which runs on unattended.
 */
#include "core/utils/wait_at_most.h"

#include "core/diagnostics/uncaught_errors.h"
#include "core/utils/wait_for.h"
#include "core/utils/delay.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <optional>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// Sets the flag before throwing, so a test can tell that the task reached its end even when it
// fails.
QCoro::Task<> sleepThen(FakeClock& clock, std::chrono::milliseconds duration, bool& done, bool fail = false) {
  co_await delayFor(duration, clock);
  done = true;
  if (fail) throw std::runtime_error("late");
}

// Runs waitAtMost to its end, recording its outcome.
QCoro::Task<> race(QCoro::Task<> task, FakeClock& clock, std::optional<bool>& inTime) {
  // Stays empty while the wait is on, which keeps "not yet decided" apart from both answers.
  inTime = co_await waitAtMost(std::move(task), 2000ms, clock);
}

TEST(WaitAtMost, ReturnsWhenTheTaskFinishesFirst) {
  FakeClock clock;
  bool done = false;
  std::optional<bool> inTime;
  auto running = race(sleepThen(clock, 500ms, done), clock, inTime);
  clock.advance(499ms);
  EXPECT_FALSE(inTime.has_value());
  clock.advance(1ms);
  EXPECT_TRUE(done);
  EXPECT_EQ(inTime, true);
}

TEST(WaitAtMost, GivesUpAtTheLimitAndLetsTheTaskFinishLater) {
  FakeClock clock;
  bool done = false;
  std::optional<bool> inTime;
  int reported = 0;
  setPlatformErrorCallback([&reported](std::exception_ptr, const QString&) { return ++reported > 0; });
  auto running = race(sleepThen(clock, 5000ms, done, true), clock, inTime);
  clock.advance(2000ms);
  EXPECT_EQ(inTime, false);
  EXPECT_FALSE(done);
  clock.advance(3000ms);
  EXPECT_TRUE(done);
  // Nobody waits any more, so its error goes to the uncaught-error handler.
  EXPECT_EQ(reported, 1);
  // The callback refers to the local counter, so it has to be removed before the test returns.
  setPlatformErrorCallback({});
}

TEST(WaitAtMost, RethrowsTheErrorOfATaskThatFailsInTime) {
  FakeClock clock;
  bool done = false;
  // The failure at 10 ms is kept in the finished task and surfaces when waitForTask takes the
  // result.
  auto task = waitAtMost(sleepThen(clock, 10ms, done, true), 2000ms, clock);
  clock.advance(10ms);
  ASSERT_TRUE(task.isReady());
  EXPECT_THROW(waitForTask(std::move(task)), std::runtime_error);
}

QCoro::Task<int> numberAfter(FakeClock& clock, std::chrono::milliseconds duration) {
  co_await delayFor(duration, clock);
  co_return 7;
}

TEST(ValueWithin, GivesTheValueInTimeAndNothingOnceTheLimitPasses) {
  // One millisecond either side of the 2000 ms limit; advancing by 2001 ms is enough to settle
  // both cases.
  for (const auto& [after, expected] :
       {std::pair{1999ms, std::optional<int>(7)}, std::pair{2001ms, std::optional<int>()}}) {
    FakeClock clock;
    auto task = valueWithin(numberAfter(clock, after), 2000ms, clock);
    clock.advance(2001ms);
    ASSERT_TRUE(task.isReady());
    EXPECT_EQ(waitForTask(std::move(task)), expected) << after.count();
  }
}

}  // namespace
}  // namespace talvio
