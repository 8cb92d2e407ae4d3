/*
 * Checks the waiting assertions from both sides: timers make a condition true during the wait, and
 * gtest's own failure catchers confirm what is reported when it never comes true.
 */
#include "support/eventually.h"

#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

class Eventually : public ::testing::Test {
 protected:
  void SetUp() override { eventuallyTimeout() = 100ms; }
  void TearDown() override { eventuallyTimeout() = saved_; }

 private:
  // Read while the fixture is constructed, before SetUp() shortens the timeout, so TearDown()
  // restores the earlier value.
  std::chrono::milliseconds saved_ = eventuallyTimeout();
};

TEST_F(Eventually, PassesOnceEventsMakeTheConditionTrue) {
  int value = 0;
  QTimer::singleShot(10, [&] { value = 3; });
  EXPECT_EVENTUALLY(value == 3);
  value = 0;
  QTimer::singleShot(10, [&] { value = 4; });
  ASSERT_EVENTUALLY_EQ(value, 4);
}

TEST_F(Eventually, AConditionThatNeverHoldsFailsTheTestWithItsValues) {
  int value = 1;
  // The expected failure is caught here and must contain the given text, so this test itself
  // passes.
  EXPECT_NONFATAL_FAILURE(EXPECT_EVENTUALLY(value == 2), "value == 2");
  EXPECT_NONFATAL_FAILURE(EXPECT_EVENTUALLY_EQ(value, 2) << "while waiting", "while waiting");
}

// The fatal forms return from the function they are in, as ASSERT_ does.
void waitForNever(bool& after) {
  bool never = false;
  ASSERT_EVENTUALLY(never);
  after = true;
}

TEST_F(Eventually, TheAssertFormsStopTheTestBody) {
  // Static because EXPECT_FATAL_FAILURE runs its statement in another function, which cannot use
  // this body's ordinary locals.
  static bool after = false;
  EXPECT_FATAL_FAILURE(waitForNever(after), "never");
  EXPECT_FALSE(after);
}

}  // namespace
}  // namespace talvio
