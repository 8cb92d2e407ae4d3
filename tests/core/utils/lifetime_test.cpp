/*
 * Tests Lifetime, which ties callbacks, subscriptions, timers and running coroutines to an owner
 * and stops them when it ends or is renewed. Work is started through it on a fake clock, the owner
 * is dropped while that work still waits, and the clock is moved on to show that nothing arrives
 * afterwards. Coroutines that use their owner directly check a guard after each await instead.
 */
#include "core/utils/lifetime.h"

#include "core/utils/delay.h"
#include "core/utils/reactive/stream_controller.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// The clock is taken by reference and used across the wait, so it has to outlive the task.
QCoro::Task<int> answerAfter(FakeClock& clock, std::chrono::milliseconds delay, int answer) {
  co_await delayFor(delay, clock);
  co_return answer;
}

// An owner as screens and controllers are: state, and a Lifetime as its last member.
struct Owner {
  std::vector<int> seen;
  // Members are destroyed in reverse order, so the lifetime ends while the state its callbacks use
  // still exists.
  Lifetime lifetime;

  // A member coroutine with two awaits that stops touching the owner once it is gone.
  QCoro::Task<> twoSteps(FakeClock& clock, std::shared_ptr<int> steps) {
    // Taken before the first await and kept in the coroutine's own frame. After an await the owner
    // may be gone, so the guard has to be checked before any member is touched. The step counter
    // is shared for the same reason: the test can read it after the owner went.
    const LifetimeGuard alive = lifetime.guard();
    co_await delayFor(10ms, clock);
    if (!alive) co_return;
    seen.push_back(1);
    ++*steps;
    co_await delayFor(10ms, clock);
    if (!alive) co_return;
    seen.push_back(2);
    ++*steps;
  }
};

TEST(Lifetime, AnAnswerReachesItsOwnerOnlyWhileTheOwnerLives) {
  FakeClock clock;
  auto owner = std::make_unique<Owner>();
  owner->lifetime.run(answerAfter(clock, 10ms, 7), [&owner](int answer) { owner->seen.push_back(answer); });
  clock.advance(10ms);
  EXPECT_EQ(owner->seen, std::vector<int>{7});

  // Deleted mid-await: the continuation never runs (it would touch freed memory).
  bool touched = false;
  owner->lifetime.run(answerAfter(clock, 10ms, 8), [&touched](int) { touched = true; });
  owner.reset();
  clock.advance(10ms);
  EXPECT_FALSE(touched);
}

TEST(Lifetime, AGuardedCoroutineStopsAtTheFirstAwaitAfterItsOwnerWent) {
  FakeClock clock;
  auto owner = std::make_unique<Owner>();
  auto steps = std::make_shared<int>(0);
  spawn(owner->twoSteps(clock, steps));
  clock.advance(10ms);
  EXPECT_EQ(*steps, 1);
  owner.reset();
  // Lets the second wait finish at 20 ms. The coroutine wakes, finds its guard false and returns,
  // so the count stays at 1.
  clock.advance(10ms);
  EXPECT_EQ(*steps, 1);
}

TEST(Lifetime, EndingStopsEverythingItHolds) {
  FakeTime time;
  StreamController<int> values;
  int heard = 0;
  int ticks = 0;
  int bound = 0;
  bool cancelled = false;
  // Declared outside the block so the bound callback can still be called after the lifetime is
  // gone, when it must do nothing.
  std::function<void()> later;
  {
    Lifetime lifetime;
    lifetime += values.stream().listen([&](int) { ++heard; });
    lifetime += Subscription([&] { cancelled = true; });
    lifetime.every(1s, [&] { ++ticks; });
    later = lifetime.bind([&] { ++bound; });
    values.add(1);
    time.advance(1s);
    later();
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(bound, 1);
    EXPECT_FALSE(cancelled);
  }
  values.add(2);
  time.advance(5s);
  later();
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(bound, 1);
  EXPECT_TRUE(cancelled);
  EXPECT_FALSE(values.hasListener());
  EXPECT_EQ(time->pendingTimers(), 0u);
}

TEST(Lifetime, RenewEndsTheOldRoundAndStartsAFreshOne) {
  FakeClock clock;
  Lifetime lifetime;
  bool firstEnded = false;
  lifetime += Subscription([&] { firstEnded = true; });
  const LifetimeGuard before = lifetime.guard();
  std::optional<int> oldAnswer;
  lifetime.run(answerAfter(clock, 10ms, 1), [&](int answer) { oldAnswer = answer; });

  lifetime.renew();
  EXPECT_TRUE(firstEnded);
  // A guard belongs to the round it was taken in: this one stays false although the same lifetime
  // is live again.
  EXPECT_FALSE(before);
  EXPECT_TRUE(lifetime.guard());
  std::optional<int> newAnswer;
  lifetime.run(answerAfter(clock, 10ms, 2), [&](int answer) { newAnswer = answer; });
  // Both answers fall due at 10 ms, but the first was started before the renewal and is dropped.
  clock.advance(10ms);
  EXPECT_EQ(oldAnswer, std::nullopt);
  EXPECT_EQ(newAnswer, 2);
}

TEST(Lifetime, OneShotTimersFireOnceAndMayBeStartedFromTheirOwnCallback) {
  FakeTime time;
  Lifetime lifetime;
  int fired = 0;
  std::function<void()> again = [&] {
    // The callback starts its successor while its own timer is firing: at 100, 200 and 300 ms, all
    // inside one advance. The third run starts none, so no timer is left.
    if (++fired < 3) lifetime.after(100ms, again);
  };
  lifetime.after(100ms, again);
  time.advance(1s);
  EXPECT_EQ(fired, 3);
  EXPECT_EQ(time->pendingTimers(), 0u);
}

}  // namespace
}  // namespace talvio
