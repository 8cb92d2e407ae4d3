/*
 * Pins down the time helpers: the hand-driven FakeClock, then delayFor and Stopwatch, which take
 * their time from whichever clock is in force. Fake time moves when a test calls advance, which
 * runs the due timers before it returns, so most tests need no event loop. Setting the wall clock
 * is a separate act that moves neither monotonic time nor timers.
 */
#include "core/utils/delay.h"
#include "core/utils/stopwatch.h"
#include "support/task_result.h"
#include "support/fake_clock.h"

#include <QCoroTask>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

TEST(FakeClock, FiresTimersInDueOrderAtTheirDueTimes) {
  FakeClock clock;
  const QDateTime start = clock.now();
  std::vector<std::string> fired;
  auto record = [&](std::string name) {
    return [&, name] { fired.push_back(name + "@" + std::to_string(start.msecsTo(clock.now()))); };
  };
  std::unique_ptr<TimerHandle> late;
  auto b = clock.startTimer(200ms, record("b"));
  auto a1 = clock.startTimer(100ms, record("a1"));
  auto a2 = clock.startTimer(100ms, record("a2"));
  auto cancelled = clock.startTimer(150ms, record("cancelled"));
  // Changes the timer set while advance is running: at 120 ms it drops the timer due at 150 and
  // adds one due at 130, which must still fire in the same advance, ahead of b at 200.
  auto starter = clock.startTimer(120ms, [&] {
    fired.push_back("starter");
    cancelled.reset();
    late = clock.startTimer(10ms, record("late"));
  });
  EXPECT_EQ(clock.pendingTimers(), 5u);

  clock.advance(99ms);
  EXPECT_TRUE(fired.empty());
  clock.advance(151ms);
  EXPECT_EQ(fired, (std::vector<std::string>{"a1@100", "a2@100", "starter", "late@130", "b@200"}));
  EXPECT_EQ(start.msecsTo(clock.now()), 250);
  EXPECT_EQ(clock.pendingTimers(), 0u);
  EXPECT_FALSE(b->isActive());
}

TEST(FakeClock, RepeatingTimerFiresEveryIntervalUntilItsHandleGoes) {
  FakeClock clock;
  int count = 0;
  std::unique_ptr<TimerHandle> handle;
  handle = clock.startTimer(
      10ms,
      [&] {
        // Firings at 10, 20 and 30 ms fit in the first 35 ms; the fifth, at 50 ms, removes the
        // timer, so the rest of the long advance adds nothing.
        if (++count == 5) handle.reset();  // destroyed from inside its own callback
      },
      true);
  clock.advance(35ms);
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(handle->isActive());
  clock.advance(1s);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(FakeClock, WallClockJumpsLeaveMonotonicTimeAndTimersAlone) {
  FakeClock clock;
  const auto monotonic = clock.monotonicNow();
  bool fired = false;
  auto timer = clock.startTimer(1s, [&] { fired = true; });
  clock.setNow(clock.now().addDays(-3));
  EXPECT_EQ(clock.monotonicNow(), monotonic);
  EXPECT_FALSE(fired);
  clock.advance(1s);
  EXPECT_TRUE(fired);
}

TEST(DelayFor, ResumesWhenTheFakeClockReachesTheDelay) {
  FakeTime time;
  bool finished = false;
  // The flag is a parameter, not a capture: the lambda object dies at the end of this statement
  // while the coroutine is still suspended, and a captured reference would die with it.
  auto task = [](bool& done) -> QCoro::Task<> {
    co_await delayFor(500ms);
    done = true;
  }(finished);
  time.advance(499ms);
  EXPECT_FALSE(finished);
  time.advance(1ms);
  EXPECT_TRUE(finished);
  EXPECT_TRUE(task.isReady());
}

TEST(DelayFor, WaitsOnTheSystemClock) {
  SystemClock clock;
  const auto before = clock.monotonicNow();
  resultOf(delayFor(20ms, clock));
  EXPECT_GE(clock.monotonicNow() - before, 20ms);
}

TEST(Stopwatch, MeasuresTheReplacedClocksMonotonicTime) {
  FakeTime time;
  Stopwatch stopwatch = startMonotonicStopwatch();
  EXPECT_TRUE(stopwatch.isRunning());
  time.advance(1500ms);
  time->setNow(time->now().addSecs(-3600));  // a wall clock change does not count
  EXPECT_EQ(stopwatch.elapsed(), 1500ms);

  stopwatch.stop();
  time.advance(1s);
  // The second that passed while stopped is left out, and start resumes from the kept total: 1500
  // + 250 = 1750.
  EXPECT_EQ(stopwatch.elapsedMilliseconds(), 1500ms);

  stopwatch.start();
  time.advance(250ms);
  EXPECT_EQ(stopwatch.elapsed(), 1750ms);

  stopwatch.reset();
  time.advance(10ms);
  // Reset clears the total but leaves the watch running, so the next 10 ms count without another
  // start.
  EXPECT_EQ(stopwatch.elapsed(), 10ms);
}

}  // namespace
}  // namespace talvio
