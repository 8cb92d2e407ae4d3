/*
 * Checks how load errors are retried and when a screen should show them. The first two tests call
 * the retry rule and the display rule directly with tabulated inputs. The last one plugs the retry
 * rule into two real providers inside a container and moves fake time forward, so the retries the
 * rule allows actually run. Together they pin that a backend failure is kept and shown at once,
 * while a runtime error gets further attempts.
 */
#include "core/sync/load_failure.h"

#include "core/di/di.h"
#include "core/domain/app_failure.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

TEST(RetryUnlessBackendFailed, NeverRetriesBackendFailuresAndOtherwiseFollowsTheDefault) {
  for (const auto& failure : {AppFailure::network(), AppFailure::sessionRevoked(), AppFailure::unknown(std::nullopt)}) {
    EXPECT_EQ(retryUnlessBackendFailed(0, std::make_exception_ptr(failure)), std::nullopt);
  }
  const auto formatError = std::make_exception_ptr(std::runtime_error("unreadable"));
  // The first argument counts the retries already made. The wait grows from 200 ms at 0 to 800 ms
  // at 2, which fits doubling (200 × 2 × 2), and at 10 the rule gives up by returning nullopt.
  EXPECT_EQ(retryUnlessBackendFailed(0, formatError), std::optional(200ms));
  EXPECT_EQ(retryUnlessBackendFailed(2, formatError), std::optional(800ms));
  EXPECT_EQ(retryUnlessBackendFailed(10, formatError), std::nullopt);
  // A logic_error is refused on the very first attempt, unlike the runtime_error above, so the
  // exception type matters and not only the count.
  EXPECT_EQ(retryUnlessBackendFailed(0, std::make_exception_ptr(std::logic_error("bug"))), std::nullopt);
}

TEST(LoadFailure, ShowsTheFailureUnlessDataIsThereOrTheUserRefreshes) {
  struct Case {
    bool hasValue, hasError, isLoading, isRetrying, shows;
  };
  const Case cases[] = {
      {false, false, true, false, false},  // first load
      {false, true, false, false, true},   // failed
      {false, true, true, true, true},     // the container's own retry keeps the failure
      {false, true, true, false, false},   // a refresh by the user shows loading
      {true, true, false, false, false},   // data stays after a later failure
      {true, false, true, false, false},   // data stays while it reloads
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LoadFailure::showsLoadFailure(c.hasValue, c.hasError, c.isLoading, c.isRetrying), c.shows);
  }
}

TEST(LoadFailure, AProviderWithTheRuleKeepsABackendFailureButRetriesAFormatError) {
  FakeTime time;
  int networkBuilds = 0;
  int formatBuilds = 0;
  const FutureProvider<int> network{QStringLiteral("network"),
                                    [&](Ref&) -> QCoro::Task<int> {
                                      ++networkBuilds;
                                      throw AppFailure::network();
                                      // Never reached, but a co_return makes the lambda a
                                      // coroutine, so the exception is stored in the task instead
                                      // of being thrown straight at the caller.
                                      co_return 0;
                                    },
                                    {.autoDispose = false, .retry = retryUnlessBackendFailed}};
  const FutureProvider<int> format{QStringLiteral("format"),
                                   [&](Ref&) -> QCoro::Task<int> {
                                     // Builds 1 and 2 throw and build 3 returns 7, so success
                                     // needs exactly two retries.
                                     if (++formatBuilds < 3) throw std::runtime_error("unreadable");
                                     co_return 7;
                                   },
                                   {.autoDispose = false, .retry = retryUnlessBackendFailed}};
  ProviderContainer container;
  auto networkListener = container.listen(network, [](const AsyncValue<int>&) {});
  auto formatListener = container.listen(format, [](const AsyncValue<int>&) {});

  // Ten fake seconds cover both waits of the format provider, and would also expose an unwanted
  // second build of the network provider.
  time.advance(10s);
  EXPECT_EQ(networkBuilds, 1);
  EXPECT_TRUE(LoadFailure::showsLoadFailure(container.read(network)));
  EXPECT_EQ(formatBuilds, 3);
  EXPECT_EQ(container.read(format).value(), 7);
}

}  // namespace
}  // namespace talvio
