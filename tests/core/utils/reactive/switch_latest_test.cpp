/*
 * Checks switchLatest, which turns each source value into an inner stream and passes on the events
 * of the latest one. The result ends when the source has ended and no current inner stream is
 * still running. Fixture writes the subscribe and cancel hooks of its inner controllers into the
 * same trace as the delivered events, so one comparison also fixes their relative order.
 */
#include "core/utils/reactive/stream_controller.h"
#include "core/utils/reactive/switch_latest.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using Entries = std::vector<std::string>;

// A source of ints and one inner controller per source value, with a trace of
// the inner streams being listened to and cancelled.
struct Fixture {
  StreamController<int> source;
  std::map<int, std::unique_ptr<StreamController<std::string>>> inners;
  Entries trace;

  // Creates the controller on first use, so the selector and the test reach the same one for a
  // key, whoever asks first. Its hooks trace the first listener and the last cancel.
  StreamController<std::string>& inner(int key) {
    auto& slot = inners[key];
    if (!slot) {
      slot = std::make_unique<StreamController<std::string>>(
          [this, key] { trace.push_back("listen " + std::to_string(key)); },
          [this, key] { trace.push_back("cancel " + std::to_string(key)); });
    }
    return *slot;
  }

  // The selector and the hooks hold this, so the Fixture has to outlive the subscriptions made
  // from the stream.
  Stream<std::string> switched() {
    return TalvioStreams::switchLatest(source.stream(), [this](int key) { return inner(key).stream(); });
  }

  Subscription listen(const Stream<std::string>& stream) {
    return stream.listen([this](const std::string& v) { trace.push_back(v); },
                         [this](std::exception_ptr) { trace.push_back("error"); }, [this] { trace.push_back("done"); });
  }
};

TEST(SwitchLatest, SecondSourceValueSwitchesAtOnce) {
  Fixture f;
  auto sub = f.listen(f.switched());
  f.source.add(1);
  f.inner(1).add("a");
  f.source.add(2);
  // Inner stream 1 was dropped at the switch, so this value leaves no trace.
  f.inner(1).add("stale");
  f.inner(2).add("b");
  // The new inner stream is listened to before the old one is cancelled.
  EXPECT_EQ(f.trace, (Entries{"listen 1", "a", "listen 2", "cancel 1", "b"}));
}

TEST(SwitchLatest, StaysOpenUntilTheCurrentInnerEndsAfterTheSource) {
  Fixture f;
  auto sub = f.listen(f.switched());
  f.source.add(1);
  // The end of the source alone gives no done, because inner stream 1 is still running.
  f.source.close();
  f.inner(1).add("still");
  EXPECT_EQ(f.trace.back(), "still");
  f.inner(1).close();
  // The result ends first and the inner subscription is released after it, hence done before the
  // cancel.
  EXPECT_EQ(f.trace, (Entries{"listen 1", "still", "done", "cancel 1"}));
}

TEST(SwitchLatest, AnEndedInnerDoesNotEndTheResultWhileTheSourceRuns) {
  Fixture f;
  auto sub = f.listen(f.switched());
  f.source.add(1);
  // Releases the inner subscription, traced as a cancel, without ending the result: the source may
  // still bring another.
  f.inner(1).close();
  f.source.add(2);
  f.inner(2).add("b");
  f.source.close();
  EXPECT_EQ(f.trace, (Entries{"listen 1", "cancel 1", "listen 2", "b"}));
  f.inner(2).close();
  EXPECT_EQ(f.trace, (Entries{"listen 1", "cancel 1", "listen 2", "b", "done", "cancel 2"}));
}

TEST(SwitchLatest, EmptySourceClosesAtOnce) {
  std::vector<std::string> trace;
  // The source ends without a value, so there is no inner stream to wait for. never() would keep
  // the result open if it were selected.
  auto stream = TalvioStreams::switchLatest(Stream<int>::empty(), [](int) { return Stream<int>::never(); });
  auto sub = stream.listen([&](int) { trace.push_back("value"); }, {}, [&] { trace.push_back("done"); });
  EXPECT_EQ(trace, (Entries{"done"}));
}

TEST(SwitchLatest, InnerStreamsThatDeliverWhileListenedToAreFollowed) {
  std::vector<int> values;
  bool done = false;
  // Everything is delivered inside listen(). The inner stream for 1 runs to its end before 2
  // arrives, so 10 and 11 are not cut off by the switch.
  auto stream = TalvioStreams::switchLatest(Stream<int>::of({1, 2}), [](int v) {
    return Stream<int>::of({v * 10, v * 10 + 1});
  });
  auto sub = stream.listen([&](int v) { values.push_back(v); }, {}, [&] { done = true; });
  EXPECT_EQ(values, (std::vector<int>{10, 11, 20, 21}));
  EXPECT_TRUE(done);
}

TEST(SwitchLatest, ErrorsOfSourceAndCurrentInnerPassWithoutEnding) {
  Fixture f;
  auto sub = f.listen(f.switched());
  // An error can arrive before there is an inner stream; it passes through and the source stays in
  // use.
  f.source.addError(std::make_exception_ptr(std::runtime_error("source")));
  f.source.add(1);
  f.inner(1).addError(std::make_exception_ptr(std::runtime_error("inner")));
  f.inner(1).add("after");
  EXPECT_EQ(f.trace, (Entries{"error", "listen 1", "error", "after"}));
}

TEST(SwitchLatest, ThrowingSelectIsAnErrorAndDropsThePreviousInner) {
  StreamController<int> source;
  StreamController<int> inner;
  std::vector<std::string> trace;
  auto stream = TalvioStreams::switchLatest(source.stream(), [&](int v) {
    if (v < 0) throw std::invalid_argument("negative");
    return inner.stream();
  });
  auto sub = stream.listen([&](int v) { trace.push_back(std::to_string(v)); },
                           [&](std::exception_ptr) { trace.push_back("error"); }, [&] { trace.push_back("done"); });
  source.add(1);
  inner.add(5);
  // The selector throws for -1. That becomes an error event and also drops the earlier inner
  // stream, so 6 is lost. With no inner stream left, closing the source ends the result at once.
  source.add(-1);
  inner.add(6);
  source.close();
  EXPECT_EQ(trace, (Entries{"5", "error", "done"}));
  EXPECT_FALSE(inner.hasListener());
}

TEST(SwitchLatest, EachListenerHasItsOwnRunAndCancelStopsBoth) {
  int sourceListens = 0;
  Fixture f;
  // Counts subscriptions to the source: two listeners of the result cause two, so they share no
  // switching state.
  auto stream = TalvioStreams::switchLatest(Stream<int>([&](Listener<int> out) {
                                              ++sourceListens;
                                              return f.source.stream().listen(std::move(out));
                                            }),
                                            [&f](int key) { return f.inner(key).stream(); });
  std::vector<std::string> first, second;
  auto a = stream.listen([&](const std::string& v) { first.push_back(v); });
  f.source.add(1);
  // Joins after 1 was sent, and the source does not repeat it. This listener has no inner stream
  // until 2 arrives and so misses "x".
  auto b = stream.listen([&](const std::string& v) { second.push_back(v); });
  f.inner(1).add("x");
  f.source.add(2);
  f.inner(2).add("y");
  EXPECT_EQ(sourceListens, 2);
  EXPECT_EQ(first, (Entries{"x", "y"}));
  EXPECT_EQ(second, (Entries{"y"}));

  // Releases the subscriptions of this listener alone; the other one keeps the source in use until
  // it is cancelled too.
  a.cancel();
  EXPECT_TRUE(f.source.hasListener());
  b.cancel();
  EXPECT_FALSE(f.source.hasListener());
  EXPECT_FALSE(f.inner(2).hasListener());
}

}  // namespace
}  // namespace talvio
