/*
 * Pins down the states an asynchronous provider passes through, and how a container retries,
 * replaces and disposes its loads. Many tests hold a load open with PendingLoads and finish it by
 * hand, oldest first, so the state in between can be checked. Retry tests create a FakeTime before
 * the container and step through the delays, while several others pass noRetry so that a failure
 * stays final. Subscriptions keep a provider in use and, where needed, record the values it gives.
 */
#include "core/di/di.h"
#include "core/di/di_test_support.h"
#include "core/utils/reactive/stream_controller.h"
#include "support/fake_clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <vector>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::PendingLoads;

std::exception_ptr formatError() { return std::make_exception_ptr(std::runtime_error("bad format")); }

TEST(FutureProvider, LoadsThenHoldsDataOrTheTaskError) {
  PendingLoads<int> loads;
  const FutureProvider<int> number{"number", [&](Ref&) { return loads.load(); }};
  ProviderContainer container({}, noRetry);
  std::vector<AsyncValue<int>> seen;
  // The last argument, true, delivers the current value at once, which is why the first recorded
  // value is the loading state.
  auto subscription = container.listen(
      number, [&](const AsyncValue<int>& value) { seen.push_back(value); }, true);
  loads.succeed(42);
  // The provider has a listener, so this starts a second load straight away. Without one, the fail
  // call below would find no pending load and throw.
  container.invalidate(number);
  loads.fail(formatError());

  // Four values are expected: loading, 42, reloading with 42, and an error with 42. The ASSERT
  // stops the test before the indexing below could run past the end.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_TRUE(seen[0].isLoading());
  EXPECT_FALSE(seen[0].hasValue());
  EXPECT_EQ(seen[1].value(), 42);
  EXPECT_FALSE(seen[1].isLoading());
  // Reloading and failing keep the data loaded before.
  EXPECT_TRUE(seen[2].isLoading());
  EXPECT_FALSE(seen[2].isRetrying());
  EXPECT_EQ(seen[2].value(), 42);
  EXPECT_TRUE(seen[3].hasError());
  EXPECT_FALSE(seen[3].isLoading());
  EXPECT_EQ(seen[3].value(), 42);
}

TEST(FutureProvider, ThrowingBeforeTheFirstAwaitIsAnErrorValueNotAnException) {
  // With no co_await or co_return in its body, this lambda is a plain function, so the exception
  // leaves the call itself instead of being stored in a task.
  const FutureProvider<int> broken{"broken", [](Ref&) -> QCoro::Task<int> { throw std::runtime_error("early"); }};
  ProviderContainer container({}, noRetry);
  AsyncValue<int> value;
  ASSERT_NO_THROW(value = container.read(broken));
  EXPECT_TRUE(value.hasError());
  // With no earlier data to fall back on, value() throws the load's own error.
  EXPECT_THROW(value.value(), std::runtime_error);
}

TEST(FutureProvider, FailingLoadIsRetriedOnTheDefaultScheduleAtMostTenTimes) {
  FakeTime time;
  std::vector<std::chrono::milliseconds> startedAt;
  auto start = time->monotonicNow();
  const FutureProvider<int> chats{
      "chats", [&](Ref&) -> QCoro::Task<int> {
        startedAt.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(time->monotonicNow() - start));
        throw std::runtime_error("bad format");
      }};
  ProviderContainer container;
  auto subscription = container.listen(chats, [](const AsyncValue<int>&) {});
  // The ten delays add up to 38.2 s (6.2 s for the first five, then five of 6.4 s), so 60 s leaves
  // ample room for an eleventh retry to show itself.
  time.advance(60s);
  std::vector<std::chrono::milliseconds> gaps;
  for (std::size_t i = 1; i < startedAt.size(); ++i) gaps.push_back(startedAt[i] - startedAt[i - 1]);
  // Ten gaps mean eleven builds, the first and ten retries. The delay doubles from 200 ms and
  // stays at 6400 ms once it gets there.
  EXPECT_THAT(gaps, ElementsAre(200ms, 400ms, 800ms, 1600ms, 3200ms, 6400ms, 6400ms, 6400ms, 6400ms, 6400ms));
  // No timer left means the container has given up, not that it is waiting for a longer delay.
  EXPECT_EQ(time->pendingTimers(), 0u);
  EXPECT_TRUE(container.read(chats).hasError());
}

TEST(FutureProvider, RetryRuleDecidesPerError) {
  struct Case {
    const char* name;
    std::exception_ptr error;
    RetryRule rule;
    bool retried;
  };
  // An empty rule leaves the default in force. It retries the runtime_error but not the
  // invalid_argument, which is a logic_error.
  const std::vector<Case> cases = {
      {"runtime error, default rule", formatError(), {}, true},
      {"logic error, default rule", std::make_exception_ptr(std::invalid_argument("bug")), {}, false},
      {"runtime error, rule that declines", formatError(), noRetry, false},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    // A fresh clock and container per case keep one case's retry timer out of the next.
    FakeTime time;
    int builds = 0;
    const FutureProvider<int> load{"load",
                                   [&](Ref&) -> QCoro::Task<int> {
                                     ++builds;
                                     std::rethrow_exception(item.error);
                                   },
                                   {.retry = item.rule}};
    ProviderContainer container;
    auto subscription = container.listen(load, [](const AsyncValue<int>&) {});
    // The first retry is due at 200 ms and the second 400 ms after it, so 250 ms allows at most
    // one retry: two builds or one.
    time.advance(250ms);
    EXPECT_EQ(builds, item.retried ? 2 : 1);
  }
}

TEST(FutureProvider, AutomaticRetryLoadsAsRetryingButARefreshDoesNot) {
  FakeTime time;
  PendingLoads<int> loads;
  const FutureProvider<int> list{"list", [&](Ref&) { return loads.load(); }};
  ProviderContainer container;
  auto subscription = container.listen(list, [](const AsyncValue<int>&) {});
  loads.fail(formatError());
  // While the retry waits for its timer, the value is a plain error and not a loading state.
  EXPECT_FALSE(container.read(list).isLoading());

  // The first retry delay. The retry calls load() again, and that new pending load is the one that
  // succeeds with 5 below.
  time.advance(200ms);
  AsyncValue<int> retrying = container.read(list);
  EXPECT_TRUE(retrying.isLoading());
  EXPECT_TRUE(retrying.isRetrying());
  EXPECT_TRUE(retrying.hasError());  // the failure stays visible during the retry
  loads.succeed(5);
  EXPECT_EQ(container.read(list).value(), 5);
  EXPECT_FALSE(container.read(list).isLoading());

  // refresh starts a load and returns the new state at once, with the old 5 still in it.
  AsyncValue<int> refreshing = container.refresh(list);
  EXPECT_TRUE(refreshing.isLoading());
  EXPECT_FALSE(refreshing.isRetrying());
  EXPECT_EQ(refreshing.value(), 5);
  loads.succeed(6);
}

TEST(FutureProvider, SuccessResetsTheRetryCount) {
  FakeTime time;
  PendingLoads<int> loads;
  std::vector<int> counts;
  const FutureProvider<int> feed{
      "feed", [&](Ref&) { return loads.load(); }, {.retry = [&](int count, std::exception_ptr error) {
        // Notes the count the container passes in, then leaves the decision to the default rule so
        // the usual delays apply.
        counts.push_back(count);
        return defaultRetryRule(count, error);
      }}};
  ProviderContainer container;
  auto subscription = container.listen(feed, [](const AsyncValue<int>&) {});
  loads.fail(formatError());
  time.advance(200ms);
  loads.fail(formatError());
  time.advance(400ms);
  loads.succeed(1);
  container.invalidate(feed);
  loads.fail(formatError());
  // The first two failures count 0 and 1. The success in between resets the count, so the failure
  // after the invalidation is 0 again.
  EXPECT_THAT(counts, ElementsAre(0, 1, 0));
}

TEST(SyncProvider, FailedBuildIsRetriedAndAWatcherDoesNotRetryTheSameError) {
  FakeTime time;
  int attempts = 0;
  const Provider<int> settings{"settings", [&](Ref&) {
                                 if (++attempts < 3) throw std::runtime_error("locked");
                                 return 9;
                               }};
  int screenBuilds = 0;
  const Provider<int> screen{"screen", [&](Ref& ref) {
                               ++screenBuilds;
                               // Watching a failed provider throws its error here, so the screen
                               // fails with the same error as the settings.
                               return ref.watch(settings) + 1;
                             }};
  ProviderContainer container;
  std::vector<int> values;
  auto subscription = container.listen(screen, [&](int value) { values.push_back(value); });
  EXPECT_THROW(container.read(screen), std::runtime_error);
  EXPECT_EQ(time->pendingTimers(), 1u);  // only the failing provider's own retry

  // The retry after 200 ms is the second attempt and fails. The one 400 ms later is the third and
  // returns 9.
  time.advance(200ms + 400ms);
  EXPECT_EQ(attempts, 3);
  EXPECT_THAT(values, ElementsAre(10));
  // One build for each attempt of the settings. A retry of the screen's own would push this above
  // 3, and the listener hears just the one good value, 9 + 1.
  EXPECT_EQ(screenBuilds, 3);
}

TEST(FutureProvider, WatcherSeesLoadingThenData) {
  PendingLoads<QString> loads;
  const FutureProvider<QString> name{"name", [&](Ref&) { return loads.load(); }};
  const Provider<QString> greeting{"greeting", [&](Ref& ref) {
                                     // Watching the provider itself gives its state without
                                     // waiting, so the greeting is built once while loading and
                                     // again when the name arrives.
                                     const AsyncValue<QString> value = ref.watch(name);
                                     return value.hasValue() ? QStringLiteral("Hi ") + value.value()
                                                             : QStringLiteral("...");
                                   }};
  ProviderContainer container;
  std::vector<QString> seen;
  auto subscription = container.listen(
      greeting, [&](const QString& text) { seen.push_back(text); }, true);
  loads.succeed(QStringLiteral("Ann"));
  EXPECT_THAT(seen, ElementsAre(QStringLiteral("..."), QStringLiteral("Hi Ann")));
}

TEST(FutureProvider, ResultOfASupersededLoadIsDropped) {
  PendingLoads<int> loads;
  const FutureProvider<int> value{"value", [&](Ref&) { return loads.load(); }};
  ProviderContainer container({}, noRetry);
  auto subscription = container.listen(value, [](const AsyncValue<int>&) {});
  container.invalidate(value);  // a second load starts while the first is pending
  loads.succeed(1);             // the first, stale
  // The stale 1 must not end the loading state, because the second load is still pending.
  EXPECT_TRUE(container.read(value).isLoading());
  loads.succeed(2);
  EXPECT_EQ(container.read(value).value(), 2);
}

TEST(FutureProvider, OverrideWithValueGivesDataAtOnce) {
  const FutureProvider<int> version{"version", [](Ref&) -> QCoro::Task<int> { co_return 1; }};
  ProviderContainer container({version.overrideWithValue(7)});
  const AsyncValue<int> value = container.read(version);
  EXPECT_FALSE(value.isLoading());
  EXPECT_EQ(value.value(), 7);
}

TEST(FutureProvider, AnotherLoadAwaitsItsFutureAndFollowsItsNewLoads) {
  PendingLoads<int> prices;
  const FutureProvider<int> price{"price", [&](Ref&) { return prices.load(); }};
  const FutureProvider<int> total{"total", [&](Ref& ref) -> QCoro::Task<int> {
                                    // Awaiting suspends this load until the price arrives, and
                                    // watching the future, not just reading it, makes the total
                                    // load again when the price does.
                                    const int each = co_await ref.watch(price.future());
                                    co_return each * 3;
                                  }};
  ProviderContainer container({}, noRetry);
  auto subscription = container.listen(total, [](const AsyncValue<int>&) {});
  EXPECT_TRUE(container.read(total).isLoading());
  prices.succeed(2);
  EXPECT_EQ(container.read(total).value(), 6);

  container.invalidate(price);  // a new load: the total follows it
  EXPECT_TRUE(container.read(total).isLoading());
  // The failure comes out of the co_await inside the total's load, so the total fails as well but
  // keeps its earlier 6.
  prices.fail(formatError());
  EXPECT_TRUE(container.read(total).hasError());
  EXPECT_EQ(container.read(total).value(), 6);
}

TEST(FutureProvider, AwaitingTheFutureFailsWhenTheProviderIsDisposed) {
  PendingLoads<int> loads;
  const FutureProvider<int> value{"value", [&](Ref&) { return loads.load(); }};
  auto container = std::make_unique<ProviderContainer>();
  std::optional<std::string> outcome;
  // Kept in a named variable because the coroutine reaches its captures through the lambda object,
  // which must outlive the suspension.
  auto waiter = [&]() -> QCoro::Task<> {
    try {
      co_await container->read(value.future());
      outcome = "value";
    } catch (const std::runtime_error&) {
      outcome = "disposed";
    }
  };
  // Runs as far as the co_await and stops there, as the load is pending. The container must still
  // exist at this point.
  waiter();
  // Disposal fails the awaited future and resumes the waiter, so the outcome is set by the time
  // the next line checks it.
  container.reset();
  EXPECT_EQ(outcome, "disposed");
  loads.succeed(1);  // lands nowhere
}

TEST(StreamProvider, HoldsTheLatestEventAndCancelsTheStreamOnDisposal) {
  StreamController<int> source;
  const StreamProvider<int> latest{"latest", [&](Ref&) { return source.stream(); }, {.autoDispose = true}};
  ProviderContainer container({}, noRetry);
  std::vector<AsyncValue<int>> seen;
  {
    auto subscription = container.listen(
        latest, [&](const AsyncValue<int>& value) { seen.push_back(value); }, true);
    source.add(1);
    // An error does not end the subscription: the 2 added next still arrives and clears the error,
    // while the error state itself keeps the earlier 1.
    source.addError(formatError());
    source.add(2);
    EXPECT_TRUE(source.hasListener());
  }
  // Leaving the scope dropped the last listener, but an auto-dispose provider goes in a later
  // event loop turn, so the turn has to run before the check.
  testing::finishEventLoopTurn();
  EXPECT_FALSE(source.hasListener());
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_TRUE(seen[0].isLoading());
  EXPECT_EQ(seen[1].value(), 1);
  EXPECT_TRUE(seen[2].hasError());
  EXPECT_EQ(seen[2].value(), 1);
  EXPECT_EQ(seen[3].value(), 2);
  EXPECT_FALSE(seen[3].hasError());
}

}  // namespace
}  // namespace talvio
