#include "core/utils/wait_for.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// Ends when `gate` fires, then once more through the event loop.
QCoro::Task<int> afterGate(QTimer& gate, int value, bool& ended) {
  co_await qCoro(&gate, &QTimer::timeout);
  QTimer next;
  next.setSingleShot(true);
  next.start(0);
  co_await qCoro(&next, &QTimer::timeout);
  ended = true;
  co_return value;
}

TEST(WaitForTask, ReturnsTheValueAndRethrowsTheError) {
  EXPECT_EQ(waitForTask([]() -> QCoro::Task<int> { co_return 7; }()), 7);
  EXPECT_THROW(waitForTask([]() -> QCoro::Task<> {
                 throw std::logic_error("failed");
                 co_return;
               }()),
               std::logic_error);
}

// A task that ends after its waiter gave up must neither write into the gone
// waiter nor end the loop of the next waiter.
TEST(WaitForTask, ATaskThatEndsAfterTheLimitLeavesTheNextWaitAlone) {
  QTimer gate;
  gate.setSingleShot(true);
  bool lateEnded = false;
  EXPECT_THROW(waitForTask(afterGate(gate, 1, lateEnded), 1ms), std::runtime_error);
  EXPECT_FALSE(lateEnded);

  // The late task goes on when `gate` fires; the next task only one turn later.
  QTimer slowGate;
  slowGate.setSingleShot(true);
  QObject::connect(&gate, &QTimer::timeout, &slowGate, [&slowGate] { slowGate.start(0); });
  gate.start(0);
  bool nextEnded = false;
  EXPECT_EQ(waitForTask(afterGate(slowGate, 2, nextEnded)), 2);
  EXPECT_TRUE(lateEnded);
  EXPECT_TRUE(nextEnded);
}

}  // namespace
}  // namespace talvio
