/*
 * Tests the four boolean signals derived from the lifecycle state: foreground, visible, live and
 * active. A test reports states into a plain AppLifecycle that overrides the container's own,
 * moves fake time forward and sends pointer events, then looks at the values or at the changes
 * listeners heard. Losing the focus ends foreground at once, active after 2 seconds and live after
 * 180 seconds without pointer activity, while hiding ends them all immediately. Counts of pending
 * timers show that no wait outlives its use. The last tests cover a signal mirrored into a stream
 * and which events count as activity.
 */
#include "core/utils/lifecycle/lifecycle_signals.h"

#include "core/di/di.h"
#include "core/utils/lifecycle/pointer_activity.h"
#include "support/fake_clock.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;
using State = AppLifecycleState;

// Every change a listener of one signal hears.
struct Heard {
  std::vector<bool> values;
  // Declared after the values so that it is destroyed first, and no change can be written to a
  // vector that is gone.
  ProviderSubscription subscription;
};

// The signals over a lifecycle that the test reports into, on fake time.
class LifecycleSignals : public ::testing::Test {
 protected:
  template <typename P>
  std::unique_ptr<Heard> listenTo(const P& provider) {
    auto heard = std::make_unique<Heard>();
    // The callback keeps a raw pointer, which is why Heard lives on the heap: its address stays
    // the same when the unique_ptr is handed to the caller.
    heard->subscription = container.listen(provider, [raw = heard.get()](bool value) { raw->values.push_back(value); });
    return heard;
  }

  // {foreground, visible, live, active}
  std::vector<bool> values() {
    return {container.read(appForegroundProvider), container.read(appVisibleProvider), container.read(appLiveProvider),
            container.read(appActiveProvider)};
  }

  void sendPointer(QEvent::Type type) {
    // As in Qt's own events, a move names no button as its cause, and a release no longer lists
    // the left button as held.
    QMouseEvent event(type, QPointF(5, 5), QPointF(5, 5), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &event);
  }

  // The order of these members matters. Fake time comes first, so it is destroyed last, after the
  // container whose signals hold timers on it. The lifecycle comes before the container because
  // the override takes it.
  FakeTime time;
  std::shared_ptr<AppLifecycle> lifecycle = std::make_shared<AppLifecycle>();
  ProviderContainer container{{appLifecycleProvider.overrideWithValue(lifecycle)}};
  QWidget target;
};

// Until a state is reported nothing is held back, and no timer is started either.
TEST_F(LifecycleSignals, AllTrueWhileTheStateIsUnknown) {
  EXPECT_EQ(values(), std::vector<bool>({true, true, true, true}));
  EXPECT_EQ(time->pendingTimers(), 0u);
}

TEST(LifecycleSignalValues, FollowTheStateWhenBuiltAndOnEveryChange) {
  struct Case {
    State state;
    std::vector<bool> expected;  // foreground, visible, live, active
  };
  // Time stands still in this table, so inactive shows the values right after the focus is lost:
  // live and active are still true because their waits have not run out.
  const std::vector<Case> cases = {{State::resumed, {true, true, true, true}},
                                   {State::inactive, {false, true, true, true}},
                                   {State::hidden, {false, false, false, false}},
                                   {State::paused, {false, false, false, false}},
                                   {State::detached, {false, false, false, false}}};
  FakeTime time;
  for (const auto& c : cases) {
    for (bool asChange : {false, true}) {
      auto lifecycle = std::make_shared<AppLifecycle>();
      // For a change, the first state must differ from the one under test: resumed starts from
      // hidden, the others start from resumed. Otherwise the state is there before the signals are
      // built.
      lifecycle->report(asChange ? (c.state == State::resumed ? State::hidden : State::resumed) : c.state);
      ProviderContainer container({appLifecycleProvider.overrideWithValue(lifecycle)});
      auto read = [&] {
        return std::vector<bool>{container.read(appForegroundProvider), container.read(appVisibleProvider),
                                 container.read(appLiveProvider), container.read(appActiveProvider)};
      };
      // Builds the signals now, so that the report below reaches them as a change. In the other
      // case that report merely repeats the state.
      read();
      lifecycle->report(c.state);
      EXPECT_EQ(read(), c.expected) << toString(c.state).toStdString() << (asChange ? " as a change" : " at build");
    }
  }
}

TEST_F(LifecycleSignals, LosingTheFocusEndsForegroundAtOnceActiveAfterTwoSecondsAndLiveAfterIdling) {
  lifecycle->report(State::resumed);
  auto foreground = listenTo(appForegroundProvider);
  auto visible = listenTo(appVisibleProvider);
  auto live = listenTo(appLiveProvider);
  auto active = listenTo(appActiveProvider);

  lifecycle->report(State::inactive);
  EXPECT_EQ(foreground->values, std::vector<bool>{false});
  // Waits run on the monotonic clock: setting the wall clock back stretches nothing.
  time->setNow(time->now().addSecs(-3600));
  // Stops 1 ms short of the 2 seconds, so the next millisecond must end active.
  time.advance(1999ms);
  EXPECT_TRUE(active->values.empty());
  time.advance(1ms);
  EXPECT_EQ(active->values, std::vector<bool>{false});
  // 2 s have gone by, and 178 s more make 180 s since the focus was lost. The last millisecond is
  // again held back to show that live does not end early.
  time.advance(178s - 1ms);
  EXPECT_TRUE(live->values.empty());
  time.advance(1ms);
  EXPECT_EQ(live->values, std::vector<bool>{false});
  EXPECT_TRUE(visible->values.empty());
  // Both waits are over and neither timer starts again.
  EXPECT_EQ(time->pendingTimers(), 0u);
}

TEST_F(LifecycleSignals, PointerActivityWhileInactiveKeepsLiveUntilItStops) {
  lifecycle->report(State::inactive);
  auto live = listenTo(appLiveProvider);
  // Ten moves a minute apart cover 600 s, far more than the 180 s limit, but no single gap reaches
  // it.
  for (int minute = 1; minute <= 10; ++minute) {
    time.advance(60s);
    sendPointer(QEvent::MouseMove);
  }
  EXPECT_TRUE(live->values.empty());
  // The wait counts from the last move, not from the loss of the focus.
  time.advance(180s - 1ms);
  EXPECT_TRUE(live->values.empty());
  time.advance(1ms);
  EXPECT_EQ(live->values, std::vector<bool>{false});

  // Events that are not activity leave it idle; the next activity wakes it.
  sendPointer(QEvent::MouseButtonRelease);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&target, &leave);
  EXPECT_EQ(live->values, std::vector<bool>{false});
  // A press while still inactive turns live on again and starts a new full wait of 180 s, which
  // runs out below.
  sendPointer(QEvent::MouseButtonPress);
  EXPECT_EQ(live->values, std::vector<bool>({false, true}));
  time.advance(180s);
  EXPECT_EQ(live->values, std::vector<bool>({false, true, false}));
}

TEST_F(LifecycleSignals, PointerActivityWhileResumedChangesNothing) {
  lifecycle->report(State::resumed);
  auto live = listenTo(appLiveProvider);
  sendPointer(QEvent::MouseMove);
  EXPECT_TRUE(live->values.empty());
  // With the focus there is no idle wait, so a move has nothing to restart.
  EXPECT_EQ(time->pendingTimers(), 0u);
}

TEST_F(LifecycleSignals, FocusBackWithinTheGraceKeepsActive) {
  lifecycle->report(State::resumed);
  auto active = listenTo(appActiveProvider);
  auto live = listenTo(appLiveProvider);
  lifecycle->report(State::inactive);
  time.advance(1500ms);
  lifecycle->report(State::resumed);
  // Getting the focus back after 1.5 of the 2 seconds cancels both waits at once. The ten minutes
  // that follow would expose a timer left running.
  EXPECT_EQ(time->pendingTimers(), 0u);
  time.advance(10min);
  EXPECT_TRUE(active->values.empty());
  EXPECT_TRUE(live->values.empty());
}

TEST_F(LifecycleSignals, HidingTurnsEverythingOffAtOnceAndCancelsTheTimers) {
  lifecycle->report(State::inactive);
  auto foreground = listenTo(appForegroundProvider);
  auto visible = listenTo(appVisibleProvider);
  auto live = listenTo(appLiveProvider);
  auto active = listenTo(appActiveProvider);
  // One timer is the 2 s wait of active, the other the 180 s wait of live.
  EXPECT_EQ(time->pendingTimers(), 2u);

  lifecycle->report(State::hidden);
  EXPECT_EQ(values(), std::vector<bool>({false, false, false, false}));
  EXPECT_EQ(time->pendingTimers(), 0u);
  // While hidden, a move must neither wake live nor start its wait again. The single false in each
  // list below proves it.
  sendPointer(QEvent::MouseMove);
  time.advance(10min);
  EXPECT_TRUE(foreground->values.empty());  // it was already false
  EXPECT_EQ(visible->values, std::vector<bool>{false});
  EXPECT_EQ(live->values, std::vector<bool>{false});
  EXPECT_EQ(active->values, std::vector<bool>{false});
}

TEST_F(LifecycleSignals, LosingTheFocusAgainAfterActiveEndedChangesNothing) {
  lifecycle->report(State::inactive);
  auto active = listenTo(appActiveProvider);
  time.advance(2s);
  lifecycle->report(State::hidden);
  // Going from hidden to inactive gives no new 2 seconds of active: the grace holds on to a value
  // that is still true and does not bring one back. Resuming does.
  lifecycle->report(State::inactive);  // shown again without the focus
  time.advance(10s);
  EXPECT_EQ(active->values, std::vector<bool>{false});
  lifecycle->report(State::resumed);
  EXPECT_EQ(active->values, std::vector<bool>({false, true}));
}

TEST_F(LifecycleSignals, DisposalCancelsTimersAndRemovesThePointerRoute) {
  lifecycle->report(State::inactive);
  // Asking for the notifier builds the live signal just as reading a value does, so its timer is
  // one of the two counted below.
  auto live = container.read(appLiveProvider.notifier());
  container.read(appActiveProvider);
  EXPECT_EQ(time->pendingTimers(), 2u);
  container.dispose();
  EXPECT_EQ(time->pendingTimers(), 0u);
  time.advance(200s);
  // Had the pointer route survived the disposal, this move would start a new idle wait and show up
  // as a pending timer.
  sendPointer(QEvent::MouseMove);
  EXPECT_EQ(time->pendingTimers(), 0u);
}

TEST_F(LifecycleSignals, MirroredSignalStartsWithTheSourceAndCarriesOnlyDistinctLaterChanges) {
  // The provider owns the mirrored stream, so the mirror is tied to this container through its
  // ref.
  const Provider<std::shared_ptr<ValueStream<bool>>> visibleSignal{
      "visibleSignal", [](Ref& ref) { return mirrorLifecycleSignal(ref, LifecycleSignal::visible); }};
  lifecycle->report(State::hidden);
  auto signal = container.read(visibleSignal);
  EXPECT_FALSE(signal->value());

  std::vector<bool> heard;
  auto subscription = signal->changes().listen([&heard](bool value) { heard.push_back(value); });
  // From hidden, inactive gives true, and resumed leaves it true. Paused then gives false, and
  // hidden leaves it false. Four reports thus make two changes, and the starting false is not sent
  // as one.
  lifecycle->report(State::inactive);
  lifecycle->report(State::resumed);
  lifecycle->report(State::paused);
  lifecycle->report(State::hidden);
  EXPECT_EQ(heard, std::vector<bool>({true, false}));
  EXPECT_EQ(container.read(visibleSignal), signal);  // one object for the run

  // Disposal closes the stream, while the shared pointer held here keeps the object itself alive
  // to be asked.
  container.dispose();
  EXPECT_TRUE(signal->isClosed());
}

TEST(PointerActivity, CountsMovesPressesScrollsAndGesturesButNotTheirEnds) {
  const QPointF at(1, 1);
  const auto mouse = [&](QEvent::Type type) {
    return std::make_unique<QMouseEvent>(type, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  };
  const auto gesture = [&](Qt::NativeGestureType type) {
    return std::make_unique<QNativeGestureEvent>(type, QPointingDevice::primaryPointingDevice(), 2, at, at, at, 0.1,
                                                 QPointF(), 0);
  };
  QWheelEvent wheel(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QHoverEvent hoverMove(QEvent::HoverMove, at, at, at);
  QHoverEvent hoverEnter(QEvent::HoverEnter, at, at, at);
  QEnterEvent enter(at, at, at);

  EXPECT_TRUE(isPointerActivity(*mouse(QEvent::MouseMove)));
  EXPECT_TRUE(isPointerActivity(*mouse(QEvent::MouseButtonPress)));
  EXPECT_TRUE(isPointerActivity(*mouse(QEvent::MouseButtonDblClick)));
  EXPECT_TRUE(isPointerActivity(hoverMove));
  EXPECT_TRUE(isPointerActivity(wheel));
  EXPECT_TRUE(isPointerActivity(*gesture(Qt::BeginNativeGesture)));
  EXPECT_TRUE(isPointerActivity(*gesture(Qt::ZoomNativeGesture)));

  // The event's class does not decide, its type does: a mouse event counts as a press but not as a
  // release, a gesture until its end, and a hover as a move but not as an enter.
  EXPECT_FALSE(isPointerActivity(*mouse(QEvent::MouseButtonRelease)));
  EXPECT_FALSE(isPointerActivity(*gesture(Qt::EndNativeGesture)));
  EXPECT_FALSE(isPointerActivity(hoverEnter));
  EXPECT_FALSE(isPointerActivity(enter));
  EXPECT_FALSE(isPointerActivity(QEvent(QEvent::Leave)));
}

}  // namespace
}  // namespace talvio
