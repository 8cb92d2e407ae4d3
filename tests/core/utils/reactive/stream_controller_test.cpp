/*
 * Pins down the delivery rules of the reactive streams: who receives an event, in what order, and
 * what happens when a listener cancels, joins, adds, closes, throws or destroys the controller in
 * the middle of a delivery. Listeners run synchronously inside add(), so entries are compared
 * right after the calls, without an event loop. Log turns what a listener hears into text. The
 * last tests cover ValueStream, which adds a current value and ignores a set to an equal one.
 */
#include "core/utils/reactive/stream_controller.h"
#include "core/utils/reactive/value_stream.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// Records what one listener receives as "v", "error" and "done" entries.
struct Log {
  std::vector<std::string> entries;

  // The callbacks hold this, so the Log must stay at its address and outlive the subscription.
  // Declaring it before the Subscription gives that order when the scope ends.
  template <typename T>
  Subscription listen(const Stream<T>& stream, std::string tag = {}) {
    return stream.listen([this, tag](const T& value) { entries.push_back(tag + std::to_string(value)); },
                         [this, tag](std::exception_ptr) { entries.push_back(tag + "error"); },
                         [this, tag] { entries.push_back(tag + "done"); });
  }
};

using Entries = std::vector<std::string>;

TEST(StreamController, BroadcastsToEveryListenerUntilCancelledOrClosed) {
  StreamController<int> controller;
  Log a, b;
  auto subA = a.listen(controller.stream());
  auto subB = b.listen(controller.stream());
  controller.add(1);
  subB.cancel();
  controller.add(2);
  controller.addError(std::make_exception_ptr(std::runtime_error("x")));
  controller.close();
  // A closed controller ignores further values: no listener records 3.
  controller.add(3);

  Log late;
  // Listening after the close gives done at once and registers nothing, so hasListener() stays
  // false.
  auto subLate = late.listen(controller.stream());

  EXPECT_EQ(a.entries, (Entries{"1", "2", "error", "done"}));
  EXPECT_EQ(b.entries, (Entries{"1"}));
  EXPECT_EQ(late.entries, (Entries{"done"}));
  EXPECT_FALSE(controller.hasListener());
}

TEST(StreamController, ListenerCancelledDuringDeliveryGetsNothingMore) {
  StreamController<int> controller;
  Log log;
  // Declared ahead of the first listener, whose callback cancels it while 1 is still on its way to
  // it.
  Subscription second;
  auto first = controller.stream().listen([&](int value) {
    log.entries.push_back("first" + std::to_string(value));
    second.cancel();
  });
  second = log.listen(controller.stream(), "second");
  controller.add(1);
  controller.add(2);
  EXPECT_EQ(log.entries, (Entries{"first1", "first2"}));
}

TEST(StreamController, ListenerMayCancelItselfAndOthersMayJoinDuringDelivery) {
  StreamController<int> controller;
  Log joined;
  Subscription joinedSub;
  Subscription self;
  std::vector<int> seen;
  self = controller.stream().listen([&](int value) {
    seen.push_back(value);
    // The callback object must survive until it returns, because the next line still uses its
    // captures.
    self.cancel();  // its own callback is running right now
    joinedSub = joined.listen(controller.stream());
  });
  controller.add(1);
  controller.add(2);
  EXPECT_EQ(seen, (std::vector<int>{1}));
  // Joined while 1 was being delivered: it gets only what comes after.
  EXPECT_EQ(joined.entries, (Entries{"2"}));
}

TEST(StreamController, NestedAddKeepsEachListenersOrder) {
  StreamController<int> controller;
  Log a, b;
  auto echo = controller.stream().listen(
      [&](int value) {
        a.entries.push_back(std::to_string(value));
        if (value == 1) {
          // Both calls run while 1 is being delivered and the second listener has not had it yet.
          // They must queue behind it, so that listener gets 1, 2, done and not 2 first.
          controller.add(2);
          controller.close();
        }
      },
      {}, [&] { a.entries.push_back("done"); });
  auto subB = b.listen(controller.stream());
  controller.add(1);
  EXPECT_EQ(a.entries, (Entries{"1", "2", "done"}));
  EXPECT_EQ(b.entries, (Entries{"1", "2", "done"}));
}

TEST(StreamController, DestroyedByItsOwnListenerStillFinishesTheDelivery) {
  auto controller = std::make_unique<StreamController<int>>();
  Log b;
  // Destroys the controller while add(7) is still on the stack. The delivery state has to outlive
  // it, so that the other listener gets 7 and then the done caused by the destruction.
  auto subA = controller->stream().listen([&](int) { controller.reset(); });
  auto subB = b.listen(controller->stream());
  controller->add(7);
  EXPECT_EQ(controller, nullptr);
  EXPECT_EQ(b.entries, (Entries{"7", "done"}));
}

TEST(StreamController, HooksRunForFirstListenerAndLastCancel) {
  int listens = 0, cancels = 0;
  // The first hook runs when the listener count goes from 0 to 1, the second when it returns to 0.
  // A listener that joins after that triggers the first hook again.
  StreamController<int> controller([&] { ++listens; }, [&] { ++cancels; });
  auto a = controller.stream().listen([](int) {});
  auto b = controller.stream().listen([](int) {});
  EXPECT_EQ(listens, 1);
  a.cancel();
  EXPECT_EQ(cancels, 0);
  b.cancel();
  EXPECT_EQ(cancels, 1);
  auto c = controller.stream().listen([](int) {});
  EXPECT_EQ(listens, 2);
}

TEST(StreamController, ThrowingListenerDoesNotStarveTheOthers) {
  StreamController<int> controller;
  Log b;
  auto a = controller.stream().listen([](int v) {
    if (v != 2) throw std::logic_error("listener bug");
  });
  auto subB = b.listen(controller.stream());
  // The exception reaches the caller of add(), but the remaining listener has had the value by
  // then.
  EXPECT_THROW(controller.add(1), std::logic_error);
  controller.add(2);  // still usable afterwards
  EXPECT_THROW(controller.add(3), std::logic_error);
  EXPECT_EQ(b.entries, (Entries{"1", "2", "3"}));
}

TEST(StreamOperators, MapWhereDistinctPerListener) {
  StreamController<int> controller;
  // where() removes -5 before map() could turn it into 0. distinct() remembers its previous value
  // per listener, not in the shared stream object.
  auto stream = controller.stream().where([](int v) { return v >= 0; }).map([](int v) { return v / 10; }).distinct();
  Log a, b;
  auto subA = a.listen(stream);
  controller.add(10);
  controller.add(-5);
  controller.add(11);  // 1 again: dropped
  auto subB = b.listen(stream);
  controller.add(12);  // 1 again for a; the first value for b
  controller.add(20);
  EXPECT_EQ(a.entries, (Entries{"1", "2"}));
  EXPECT_EQ(b.entries, (Entries{"1", "2"}));
}

TEST(StreamOperators, ThrowingMapBecomesAnError) {
  StreamController<int> controller;
  Log log;
  auto sub = log.listen(controller.stream().map([](int v) {
    // The listener receives this as an error event; it does not leave add(0). The stream then goes
    // on, and 5 gives 10 / 5 = 2.
    if (v == 0) throw std::domain_error("zero");
    return 10 / v;
  }));
  controller.add(0);
  controller.add(5);
  EXPECT_EQ(log.entries, (Entries{"error", "2"}));
}

TEST(ValueStream, WatchGivesCurrentFirstThenDistinctChanges) {
  ValueStream<int> value(1);
  Log watcher, changes;
  // set() returns whether the value changed; an equal value is not announced.
  EXPECT_FALSE(value.set(1));
  auto w = watcher.listen(value.watch());
  auto c = changes.listen(value.changes());
  EXPECT_TRUE(value.set(2));
  value.set(2);
  value.set(3);
  value.set(2);
  EXPECT_EQ(watcher.entries, (Entries{"1", "2", "3", "2"}));
  EXPECT_EQ(changes.entries, (Entries{"2", "3", "2"}));
  EXPECT_EQ(value.value(), 2);
}

TEST(ValueStream, SetFromInsideTheFirstValueIsNotMissed) {
  ValueStream<int> value(0);
  Log log;
  auto sub = value.watch().listen([&](int v) {
    log.entries.push_back(std::to_string(v));
    // Runs while listen() is still handing over 0, before sub has been assigned. The change must
    // still reach this listener, after the 0.
    if (v == 0) value.set(1);
  });
  EXPECT_EQ(log.entries, (Entries{"0", "1"}));
}

TEST(ValueStream, WatcherJoiningWhileAChangeIsQueuedSeesNoDuplicate) {
  ValueStream<int> value(0);
  Log first, joined;
  Subscription joinedSub;
  auto sub = value.watch().listen([&](int v) {
    first.entries.push_back(std::to_string(v));
    if (v == 1) {
      value.set(2);  // queued behind the delivery of 1
      // The stream already holds 2 here, so the new watcher gets 2 as its current value. The
      // queued 2 must then pass it by.
      joinedSub = joined.listen(value.watch());
    }
  });
  value.set(1);
  EXPECT_EQ(first.entries, (Entries{"0", "1", "2"}));
  EXPECT_EQ(joined.entries, (Entries{"2"}));
}

TEST(ValueStream, DestructionEndsWatchersAndLateWatchStillGetsTheValue) {
  auto value = std::make_unique<ValueStream<int>>(5);
  Log log, late;
  auto sub = log.listen(value->watch());
  // Obtained before the close but listened to after it: the late listener still gets 5, then done.
  auto stream = value->watch();
  value->close();
  auto lateSub = late.listen(stream);
  // Destruction after close() must not send done a second time.
  value.reset();
  EXPECT_EQ(log.entries, (Entries{"5", "done"}));
  EXPECT_EQ(late.entries, (Entries{"5", "done"}));
}

}  // namespace
}  // namespace talvio
