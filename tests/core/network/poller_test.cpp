/*
 * Drives a Poller<int> through simulated time and checks when it fetches and what it publishes.
 * PollerFixture joins the poller to a fake clock, a connection monitor and the foreground and
 * socket signals; its fetch() notes the start time, then answers from a queue. A typical test
 * subscribes, which starts polling, moves the clock with advanceTo() and compares fetchedAt and
 * published with expected lists. Signals are flipped between clock steps, so the place of a flip
 * among those steps decides the result.
 */
#include "core/network/poller.h"

#include "core/utils/delay.h"
#include "core/utils/wait_for.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"

#include "network_printing.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <vector>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// A poller of ints on a fake clock. Fetches answer from a queue (Ok(1) when it
// is empty) after `fetchTakes`, and record when they began.
struct PollerFixture {
  // Declared before the monitor and the poller because both are given this clock; members are
  // destroyed in reverse order, so it outlives the fixture's hold on them.
  FakeClock clock;
  std::shared_ptr<ApiConnectionMonitor> monitor = std::make_shared<ApiConnectionMonitor>(clock);
  std::shared_ptr<ValueForegroundSignal> foreground = std::make_shared<ValueForegroundSignal>(true);
  std::shared_ptr<ValueSocketSignal> socket = std::make_shared<ValueSocketSignal>(false);
  std::deque<Result<int>> answers;
  bool throws = false;
  milliseconds fetchTakes{0};
  std::vector<nanoseconds> fetchedAt;
  std::vector<int> published;
  std::vector<AppFailure> failures;
  // Stays the last member so that it is destroyed first, while the queue, the vectors and the
  // clock used by its fetch callback still exist.
  std::unique_ptr<Poller<int>> poller;

  // Sets the fake clock whatever the caller passed, but keeps a caller's socket signal. The fetch
  // callback captures this, so a fixture must stay at the address where it was built.
  explicit PollerFixture(milliseconds interval, PollerOptions options = {}) {
    options.clock = &clock;
    if (!options.socket) options.socket = socket;
    poller = std::make_unique<Poller<int>>(
        monitor, QStringLiteral("chats"), [this] { return fetch(); }, foreground, interval, options);
  }

  // The start time is recorded before any delay, so fetchedAt also shows fetches that are still
  // running. With fetchTakes at zero the coroutine never suspends and the answer is there within
  // the same call. The throw comes before the queue is read, so a throwing fetch uses up no
  // answer.
  QCoro::Task<Result<int>> fetch() {
    fetchedAt.push_back(now());
    if (fetchTakes.count() > 0) co_await delayFor(fetchTakes, clock);
    if (throws) throw std::runtime_error("boom");
    if (answers.empty()) co_return Ok<int>{1};
    auto answer = answers.front();
    answers.pop_front();
    co_return answer;
  }

  // Takes off the hour at which the expected lists assume the fake clock starts, so test times
  // count from 0.
  nanoseconds now() const { return clock.monotonicNow() - std::chrono::hours(1); }
  Subscription listen() {
    return poller->values().listen([this](const int& v) { published.push_back(v); });
  }
  // Takes a point in time, not a step: from 1 s, advanceTo(10 s) moves the clock by 9 s. Times
  // must not go backwards within a test, or the step turns negative.
  void advanceTo(seconds t) { clock.advance(nanoseconds(t) - now()); }
};

// Builds the expected start times in the nanosecond type of fetchedAt, so the two vectors compare
// directly.
std::vector<nanoseconds> at(std::initializer_list<int> secondsList) {
  std::vector<nanoseconds> out;
  for (int s : secondsList) out.push_back(seconds(s));
  return out;
}

TEST(PollerTest, PollsAtItsIntervalAndPublishesOnlyChanges) {
  PollerFixture f(seconds(5));
  f.answers = {Ok<int>{1}, Ok<int>{1}, Ok<int>{2}};
  EXPECT_TRUE(f.fetchedAt.empty());  // nothing before the first listener
  auto sub = f.listen();
  f.advanceTo(seconds(12));
  EXPECT_EQ(f.fetchedAt, at({0, 5, 10}));
  // The three answers are 1, 1 and 2; the second equals the held value and is dropped, though its
  // fetch at 5 s still took place.
  EXPECT_EQ(f.published, (std::vector<int>{1, 2}));
  EXPECT_EQ(f.poller->value(), 2);
  sub.cancel();  // the last listener leaving stops it
  f.advanceTo(seconds(60));
  EXPECT_EQ(f.fetchedAt.size(), 3u);
}

TEST(PollerTest, ResumingWaitsOutTheIntervalOrFetchesAtOnce) {
  PollerFixture f(seconds(30));
  auto sub = f.listen();
  f.advanceTo(seconds(1));
  f.foreground->setForeground(false);
  f.advanceTo(seconds(10));
  f.foreground->setForeground(true);  // 10 s after the fetch: the rest of the 30 s
  f.advanceTo(seconds(29));
  // The interval runs from the fetch at 0, not from the resume at 10 s, so 20 s remained and the
  // next fetch falls at 30 s rather than 40 s.
  EXPECT_EQ(f.fetchedAt, at({0}));
  f.advanceTo(seconds(31));
  EXPECT_EQ(f.fetchedAt, at({0, 30}));
  f.foreground->setForeground(false);
  f.advanceTo(seconds(70));           // paused: no fetch
  f.foreground->setForeground(true);  // 40 s after the last fetch: at once
  EXPECT_EQ(f.fetchedAt, at({0, 30, 70}));
}

TEST(PollerTest, RefreshOnResumeAfterShortensTheResumeRule) {
  // The option changes just the age at which a resume fetches at once; regular polling stays at
  // 300 s. An age of 14 s is under the 15 s limit and waits, an age of 20 s is over it.
  PollerFixture f(seconds(300), PollerOptions{.refreshOnResumeAfter = seconds(15)});
  auto sub = f.listen();
  f.foreground->setForeground(false);
  f.advanceTo(seconds(14));
  f.foreground->setForeground(true);  // 14 s old: waits out the 300 s
  f.advanceTo(seconds(20));
  EXPECT_EQ(f.fetchedAt, at({0}));
  f.foreground->setForeground(false);
  f.foreground->setForeground(true);  // 20 s old: at once
  EXPECT_EQ(f.fetchedAt, at({0, 20}));
}

TEST(PollerTest, PausesWhileOfflineAndFetchesAtOnceWhenBack) {
  PollerFixture f(seconds(30));
  // A probe that fails each time leaves reportReachable() as the way back online, so the moment of
  // recovery is set by the test.
  f.monitor->attachProbe([]() -> QCoro::Task<bool> { co_return false; });
  auto sub = f.listen();
  f.monitor->reportUnreachable();  // connecting does not pause
  f.advanceTo(seconds(7));         // two failed probes: offline
  ASSERT_EQ(f.monitor->status(), ConnectionStatus::offline);
  // Passes the 30 s mark at which a running poller would have fetched; the empty gap shows that
  // the poller is paused.
  f.advanceTo(seconds(40));
  EXPECT_EQ(f.fetchedAt, at({0}));
  f.monitor->reportReachable();
  EXPECT_EQ(f.fetchedAt, at({0, 40}));

  PollerFixture background(seconds(30), PollerOptions{.keepPollingInBackground = true});
  auto bg = background.listen();
  background.foreground->setForeground(false);
  background.advanceTo(seconds(31));
  EXPECT_EQ(background.fetchedAt, at({0, 30}));
}

TEST(PollerTest, TheSocketSlowsPollingAndItsLossBringsAFetchAfterTheGrace) {
  PollerFixture f(seconds(5));
  auto sub = f.listen();
  f.advanceTo(seconds(3));
  f.socket->setConnected(true);  // the wait becomes 60 s from the last fetch
  EXPECT_EQ(f.poller->currentInterval(), seconds(60));
  f.advanceTo(seconds(59));
  EXPECT_EQ(f.fetchedAt, at({0}));
  f.advanceTo(seconds(61));
  EXPECT_EQ(f.fetchedAt, at({0, 60}));
  f.advanceTo(seconds(70));
  // The 5 s interval has long run out since the fetch at 60 s, so the grace alone sets the next
  // fetch: 70 + 2 = 72 s.
  f.socket->setConnected(false);  // 10 s after the fetch: 2 s of grace
  f.advanceTo(seconds(71));
  EXPECT_EQ(f.fetchedAt, at({0, 60}));
  f.advanceTo(seconds(72));
  EXPECT_EQ(f.fetchedAt, at({0, 60, 72}));
}

TEST(PollerTest, BacksOffAfterFailuresAndHonoursRetryAfter) {
  LogCapture logs;
  PollerFixture f(seconds(5));
  // Six failures are queued, then the empty queue answers Ok(1). The fetches at 0, 10, 30, 70, 130
  // and 190 s fail and the one at 250 s succeeds, which puts the next at 255 s.
  for (int i = 0; i < 6; ++i) f.answers.push_back(Err{AppFailure::network()});
  auto failures = f.poller->failures().listen([&](const AppFailure& e) { f.failures.push_back(e); });
  auto sub = f.listen();
  f.advanceTo(seconds(300));
  // 10, 20, 40, 60, 60 s after each failure, then 5 s again after a success.
  EXPECT_EQ(std::vector<nanoseconds>(f.fetchedAt.begin(), f.fetchedAt.begin() + 8),
            at({0, 10, 30, 70, 130, 190, 250, 255}));
  EXPECT_EQ(f.failures.size(), 6u);

  PollerFixture limited(seconds(5));
  // The server's 120 s replaces the first backoff step, which would have been 10 s.
  limited.answers = {Err{AppFailure::rateLimited(seconds(120))}};
  auto l = limited.listen();
  limited.advanceTo(seconds(119));
  EXPECT_EQ(limited.fetchedAt, at({0}));
  limited.advanceTo(seconds(120));
  EXPECT_EQ(limited.fetchedAt, at({0, 120}));

  // While the socket is up a 5 s poller waits 60 s after every failure.
  PollerFixture socketUp(seconds(5));
  socketUp.socket->setConnected(true);
  socketUp.answers = {Err{AppFailure::network()}, Err{AppFailure::network()}};
  auto s = socketUp.listen();
  socketUp.advanceTo(seconds(121));
  EXPECT_EQ(socketUp.fetchedAt, at({0, 60, 120}));

  PollerFixture throwing(seconds(5));
  throwing.throws = true;
  std::vector<AppFailure> seen;
  PollerOptions options{.onFailure = [&](const AppFailure& e) { seen.push_back(e); }};
  // Replaces the fixture's poller with one that reports to the seen list. The fake clock has to be
  // passed again, since the fixture's constructor fills it in just for the poller it builds
  // itself.
  throwing.poller = std::make_unique<Poller<int>>(
      throwing.monitor, QStringLiteral("chats"), [&] { return throwing.fetch(); }, throwing.foreground, seconds(5),
      PollerOptions{.onFailure = options.onFailure, .clock = &throwing.clock});
  // An exception from the fetch comes back as a failed result and does not leave pollNow(). The
  // failure names the exception's type and leaves out its text, "boom".
  EXPECT_EQ(waitForTask(throwing.poller->pollNow()),
            Result<int>(Err{AppFailure::unknown(QStringLiteral("chats threw std::runtime_error"))}));
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_TRUE(logs.contains("talvio.poller", 900, "chats: fetch threw std::runtime_error"));
}

TEST(PollerTest, WatchReplaysTheHeldValueUnlessStale) {
  PollerFixture f(seconds(30));
  f.fetchTakes = seconds(1);
  std::vector<int> first, second;
  auto a = f.poller->watch().listen([&](const int& v) { first.push_back(v); });
  f.advanceTo(seconds(2));
  // The second listener joins a poller that already runs, so it gets the held 1 during listen()
  // and waits for the regular schedule.
  auto b = f.poller->watch().listen([&](const int& v) { second.push_back(v); });
  EXPECT_EQ(second, (std::vector<int>{1}));
  EXPECT_EQ(f.fetchedAt, at({0}));  // no extra fetch

  a.cancel();
  b.cancel();
  // With no listener left, polling has stopped. The next one counts as a first listener again: it
  // gets the old value at once and also starts a fetch.
  f.advanceTo(seconds(10));
  std::vector<int> again;
  auto c = f.poller->watch().listen([&](const int& v) { again.push_back(v); });
  EXPECT_EQ(again, (std::vector<int>{1}));
  EXPECT_EQ(f.fetchedAt, at({0, 10}));  // fetches at once however recent the last fetch
  f.advanceTo(seconds(12));
  EXPECT_EQ(again, (std::vector<int>{1}));  // the equal value is not published

  // Marks the held value as outdated: a new listener no longer gets it, and the next value is
  // published even if it equals the old one. That push clears the mark, so a second push(1) is
  // dropped as usual.
  f.poller->markChangedElsewhere();
  std::vector<int> noReplay;
  auto d = f.poller->watch().listen([&](const int& v) { noReplay.push_back(v); });
  EXPECT_TRUE(noReplay.empty());
  f.poller->push(1);  // equal, but published after markChangedElsewhere
  EXPECT_EQ(noReplay, (std::vector<int>{1}));
  f.poller->push(1);
  EXPECT_EQ(noReplay, (std::vector<int>{1}));
}

TEST(PollerTest, PollNowAndRefreshShareTheFetchInFlight) {
  PollerFixture f(seconds(30));
  f.fetchTakes = seconds(1);
  // This call starts the fetch, which then hangs on the fake clock for 1 s. The two calls below
  // find it running and wait for the same answer, so one start time is recorded for three results.
  auto one = f.poller->pollNow();
  auto two = f.poller->pollNow();
  auto three = f.poller->refreshIfOlderThan(seconds(0));
  ASSERT_TRUE(three);
  // Has to come before the waits: the fetch ends when the fake clock moves, and nothing else moves
  // it.
  f.clock.advance(seconds(1));
  EXPECT_EQ(waitForTask(std::move(one)), Result<int>(Ok<int>{1}));
  EXPECT_EQ(waitForTask(std::move(two)), Result<int>(Ok<int>{1}));
  EXPECT_EQ(waitForTask(std::move(*three)), Result<int>(Ok<int>{1}));
  EXPECT_EQ(f.fetchedAt.size(), 1u);
  // The value is at most 1 s old, under the 10 s limit, so there is no task to wait for.
  EXPECT_FALSE(f.poller->refreshIfOlderThan(seconds(10)));

  // Age zero fetches even while paused (no listener, in the background).
  f.foreground->setForeground(false);
  auto paused = f.poller->refreshIfOlderThan(seconds(0));
  ASSERT_TRUE(paused);
  f.clock.advance(seconds(1));
  EXPECT_EQ(f.fetchedAt.size(), 2u);
  EXPECT_EQ(f.clock.pendingTimers(), 0u);  // no listener: no timer follows
}

TEST(PollerTest, DisposeEndsTheStreamsAndStopsPolling) {
  PollerFixture f(seconds(5));
  bool done = false;
  auto sub = f.poller->watch().listen([](const int&) {}, {}, [&] { done = true; });
  f.poller->dispose();
  EXPECT_TRUE(done);
  f.advanceTo(seconds(60));
  EXPECT_EQ(f.fetchedAt, at({0}));
  // The timer for the next poll at 5 s must be gone as well, not merely ignored when it fires.
  EXPECT_EQ(f.clock.pendingTimers(), 0u);
}

}  // namespace
}  // namespace talvio
