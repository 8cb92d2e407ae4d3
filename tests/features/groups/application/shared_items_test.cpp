/*
 * Drives SharedItems, which loads messages page by page, with scripted answers and a fake clock.
 * The fixture's fetch() hands out one prepared answer per request and notes the `before` it was
 * asked with, so a test can check both the resulting state and how often the backend was asked.
 * Each step that may start a request is followed by settle(), which lets the coroutines run.
 */
#include "features/groups/application/shared_items.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <deque>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// Ids run from m<from> to m<from + count - 1>, so page(50, 20) continues page(0, 50) without a gap
// or a duplicate.
QList<Message> page(int from, int count) {
  QList<Message> items;
  for (int i = from; i < from + count; ++i) {
    Message m;
    m.clientId = QStringLiteral("c%1").arg(i);
    m.id = QStringLiteral("m%1").arg(i);
    items.append(m);
  }
  return items;
}

// Answers requests from a script and records the `before` of each.
class SharedItemsTest : public ::testing::Test {
 protected:
  SharedItems::Fetch fetch() {
    // The coroutine reaches `this` through the closure, so a co_await added here would need the
    // closure to outlive the suspension.
    return [this](std::optional<QString> before) -> QCoro::Task<Result<QList<Message>>> {
      asked.append(before.value_or(QStringLiteral("first")));
      // The answer once the script has run out, so an unexpected request shows up as a failure.
      Result<QList<Message>> answer = Err{AppFailure::unknown()};
      if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
      }
      co_return answer;
    };
  }
  void settle() {
    // The condition is never met, so this runs events for the full 20 ms; that is what lets a test
    // show that no request was made.
    processEventsUntil([] { return false; }, 20ms);
  }

  FakeTime time;
  std::deque<Result<QList<Message>>> answers;
  QStringList asked;
};

TEST_F(SharedItemsTest, PagesUntilAShortPage) {
  // The second page holds 20 items, fewer than the first one's 50, and that marks the end of the
  // list.
  answers = {Ok<QList<Message>>{page(0, 50)}, Ok<QList<Message>>{page(50, 20)}};
  SharedItems items(fetch(), {}, &time.clock());
  items.loadFirst();
  settle();
  ASSERT_EQ(items.state().items.size(), 50);
  items.nearEnd(10);  // far from the end: nothing
  items.nearEnd(44);
  items.nearEnd(45);  // the page under way is shared
  settle();
  EXPECT_EQ(items.state().items.size(), 70);
  EXPECT_TRUE(items.state().reachedEnd);
  items.nearEnd(69);
  settle();
  // The second request carries m49, the id of the last item loaded, and nearEnd(69) added no third
  // one because the end was reached.
  EXPECT_EQ(asked, (QStringList{"first", "m49"}));
}

TEST_F(SharedItemsTest, AFailedLaterPageStopsPagingUntilTheUserAndHonoursRetryAfter) {
  answers = {Ok<QList<Message>>{page(0, 50)}, Err{AppFailure::rateLimited(std::chrono::microseconds(30s))},
             Ok<QList<Message>>{page(50, 50)}};
  SharedItems items(fetch(), {}, &time.clock());
  items.loadFirst();
  settle();
  items.nearEnd(49);
  settle();
  EXPECT_TRUE(items.state().pagingStopped);
  EXPECT_EQ(items.state().items.size(), 50);
  EXPECT_FALSE(items.state().failure);  // the items stay shown

  // Rebuilding rows near the end asks nothing while paging is stopped.
  for (int i = 0; i < 20; ++i) items.nearEnd(49);
  settle();
  EXPECT_EQ(asked.size(), 2);

  // The user scrolls: the request waits out the backend's 30 s.
  items.resumeByUser();
  settle();
  EXPECT_EQ(asked.size(), 2);
  time.advance(29s);
  settle();
  EXPECT_EQ(asked.size(), 2);
  // Brings the fake time to 31 s, past the 30 s; at 29 s the request was still held back.
  time.advance(2s);
  settle();
  EXPECT_EQ(asked.size(), 3);
  EXPECT_EQ(items.state().items.size(), 100);
  EXPECT_FALSE(items.state().pagingStopped);
}

TEST_F(SharedItemsTest, AFailedFirstPageIsShownAndReloadAsksAgain) {
  answers = {Err{AppFailure::network()}, Ok<QList<Message>>{page(0, 3)}};
  SharedItems items(fetch(), {}, &time.clock());
  items.loadFirst();
  settle();
  ASSERT_TRUE(items.state().failure);
  EXPECT_EQ(*items.state().failure, AppFailure::network());
  items.reload();
  settle();
  EXPECT_FALSE(items.state().failure);
  EXPECT_EQ(items.state().items.size(), 3);
  EXPECT_TRUE(items.state().reachedEnd);
}

}  // namespace
}  // namespace talvio
