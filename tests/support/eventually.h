#pragma once

#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <chrono>

namespace talvio {

// How long the eventually-checks below process events before they fail.
inline std::chrono::milliseconds& eventuallyTimeout() {
  static std::chrono::milliseconds timeout{5000};
  return timeout;
}

// While it lives, the checks below wait `timeout` (what they wait for is slow
// to come: a process starting, a real media room); the usual wait comes back
// when it ends, however the test ends.
class LongerWaits {
 public:
  explicit LongerWaits(std::chrono::milliseconds timeout) : usual_(eventuallyTimeout()) { eventuallyTimeout() = timeout; }
  ~LongerWaits() { eventuallyTimeout() = usual_; }
  LongerWaits(const LongerWaits&) = delete;
  LongerWaits& operator=(const LongerWaits&) = delete;

 private:
  std::chrono::milliseconds usual_;
};

}  // namespace talvio

// Process events until the condition holds; when it still does not after
// eventuallyTimeout(), the check fails the test with the usual GoogleTest message
// (the values for the _EQ forms). The ASSERT_ forms return from the test body.
// Further text can be streamed in: EXPECT_EVENTUALLY(done) << "while sending";
#define TALVIO_EVENTUALLY_(ready, check)                                                              \
  GTEST_AMBIGUOUS_ELSE_BLOCKER_                                                                       \
  if (::talvio::processEventsUntil([&]() -> bool { return (ready); }, ::talvio::eventuallyTimeout())) \
    ;                                                                                                 \
  else                                                                                                \
    check << "(still so after processing events for " << ::talvio::eventuallyTimeout().count() << " ms) "

#define EXPECT_EVENTUALLY(condition) TALVIO_EVENTUALLY_(static_cast<bool>(condition), EXPECT_TRUE(condition))
#define ASSERT_EVENTUALLY(condition) TALVIO_EVENTUALLY_(static_cast<bool>(condition), ASSERT_TRUE(condition))
#define EXPECT_EVENTUALLY_EQ(actual, expected) TALVIO_EVENTUALLY_((actual) == (expected), EXPECT_EQ(actual, expected))
#define ASSERT_EVENTUALLY_EQ(actual, expected) TALVIO_EVENTUALLY_((actual) == (expected), ASSERT_EQ(actual, expected))
