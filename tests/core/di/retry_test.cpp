/*
 * Checks the rule that maps a retry count and an error to a delay, or to nullopt for giving up.
 */
#include "core/di/retry.h"

#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <optional>
#include <stdexcept>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

TEST(DefaultRetryRule, DoublesFrom200MsUpTo6400MsForAtMostTenRetries) {
  const auto error = std::make_exception_ptr(std::runtime_error("bad format"));
  // Indexed by retry count. The delay is 200 ms doubled count times: count 5 gives 200 * 32 =
  // 6400, which is also the cap, and count 10 ends the retries.
  const std::optional<std::chrono::milliseconds> expected[] = {
      200ms, 400ms, 800ms, 1600ms, 3200ms, 6400ms, 6400ms, 6400ms, 6400ms, 6400ms, std::nullopt, std::nullopt};
  for (int count = 0; count < 12; ++count) {
    EXPECT_EQ(defaultRetryRule(count, error), expected[count]) << "retry count " << count;
  }
}

TEST(DefaultRetryRule, NeverRetriesProgrammingFaults) {
  // std::out_of_range is a std::logic_error, but std::bad_any_cast is not and has to be recognised
  // separately.
  const std::exception_ptr faults[] = {
      std::make_exception_ptr(std::logic_error("bug")),
      std::make_exception_ptr(std::out_of_range("index")),
      std::make_exception_ptr(std::bad_any_cast()),
  };
  for (const auto& fault : faults) EXPECT_EQ(defaultRetryRule(0, fault), std::nullopt);
  // A thrown value that is no std::exception is still retried.
  EXPECT_EQ(defaultRetryRule(0, std::make_exception_ptr(42)), 200ms);
}

}  // namespace
}  // namespace talvio
