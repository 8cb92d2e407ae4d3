/*
 * Checks that awaiting a stream yields its first matching value, its error, or StreamEndedError if
 * it closes or its controller is destroyed first. The subscription is made at the call, before the
 * task is awaited, so a test can feed the controller and then read the outcome with resultOf.
 */
#include "core/utils/reactive/stream_await.h"
#include "core/utils/reactive/stream_controller.h"
#include "core/utils/reactive/value_stream.h"
#include "support/task_result.h"

#include <QCoroTask>
#include <gtest/gtest.h>

#include <stdexcept>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

TEST(FirstWhere, ResumesWithTheFirstMatchAndStopsListening) {
  StreamController<int> controller;
  auto task = firstWhere(controller.stream(), [](int v) { return v > 2; });
  EXPECT_TRUE(controller.hasListener());
  controller.add(1);
  EXPECT_FALSE(task.isReady());
  controller.add(3);
  // Comes after the match, so the result must stay 3.
  controller.add(4);
  ASSERT_TRUE(task.isReady());
  EXPECT_EQ(resultOf(task), 3);
  EXPECT_FALSE(controller.hasListener());
}

TEST(FirstWhere, CurrentValueOfAWatchAnswersWithoutWaiting) {
  ValueStream<int> value(7);
  // watch() delivers the current value during the call, so the task is ready at once.
  auto task = firstOf(value.watch());
  ASSERT_TRUE(task.isReady());
  EXPECT_EQ(resultOf(task), 7);
  EXPECT_FALSE(value.hasListener());
}

TEST(FirstWhere, ThrowsTheStreamsErrorOrItsEnd) {
  StreamController<int> failing;
  auto failed = firstWhere(failing.stream(), [](int) { return true; });
  failing.addError(std::make_exception_ptr(std::out_of_range("boom")));
  EXPECT_THROW(resultOf(failed), std::out_of_range);

  StreamController<int> ending;
  auto ended = firstWhere(ending.stream(), [](int v) { return v == 1; });
  ending.add(2);
  ending.close();
  EXPECT_THROW(resultOf(ended), StreamEndedError);

  auto destroyed = std::make_unique<StreamController<int>>();
  auto orphan = firstOf(destroyed->stream());
  destroyed.reset();
  EXPECT_THROW(resultOf(orphan), StreamEndedError);
}

TEST(FirstWhere, AwaitingCoroutineCanDriveTheStreamItAwaited) {
  // The coroutine resumes inside the delivery and adds again: the nested add
  // must reach the other listener after the current value.
  StreamController<int> controller;
  std::vector<int> seen;
  auto other = controller.stream().listen([&](int v) { seen.push_back(v); });
  // The controller is a parameter, not a capture: the temporary lambda is gone once this statement
  // ends, while the suspended coroutine keeps its parameters.
  auto task = [](StreamController<int>& c) -> QCoro::Task<int> {
    const int first = co_await firstOf(c.stream());
    // Runs inside controller.add(1), so 2 is added before that outer call returns.
    c.add(first + 1);
    co_return first;
  }(controller);
  controller.add(1);
  EXPECT_EQ(resultOf(task), 1);
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace talvio
