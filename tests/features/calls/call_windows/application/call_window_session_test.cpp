// The main window's side of the separate call window: creation and the ready
// wait, requests with limits, losses and the give-up rule, teardown. The
// channel is the real in-process one; the call window's side is scripted.

#include "core/diagnostics/uncaught_errors.h"
#include "features/calls/call_windows/application/call_window_session.h"
#include "features/calls/call_windows/data/window_call_channel.h"
#include "support/eventually.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/task_result.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// A call window that disappears when destroyed or when told to.
class ScriptedCallWindow final : public CallWindow {
 public:
  explicit ScriptedCallWindow(qint64 id) : id_(id) {}
  qint64 id() const override { return id_; }
  bool isFocused() const override { return focused; }
  // Waiters are released by vanish(), whether the test calls it or destroy() does, so the session
  // sees the same signal for a loss and for a teardown.
  QCoro::Task<> gone() override { co_await gone_.wait(); }
  QCoro::Task<> showCall(QSize, bool, bool) override { co_return; }
  QCoro::Task<> showCard(QSize) override { co_return; }
  QCoro::Task<> resizeCall(QSize) override { co_return; }
  void focus() override {}
  void hide() override {}
  QCoro::Task<> destroy() override {
    // Counts calls, not effects, so a second call to destroy() would show up as 2. A window that
    // merely vanished keeps 0.
    ++destroyed;
    vanish();
    co_return;
  }
  void vanish() { gone_.complete(); }

  bool focused = false;
  int destroyed = 0;

 private:
  qint64 id_;
  CallWindowCompletion gone_;
};

// The call window's end of the channel: answers null, records what came, and
// stays silent for the methods it is told to.
struct ScriptedCallWindowSide {
  // The handler captures this and is registered for the object's whole life. The destructor closes
  // the channel, so no request can reach a destroyed object.
  ScriptedCallWindowSide() {
    channel.setHandler([this](QString method, QVariantMap arguments) -> QCoro::Task<CallWindowReply> {
      // Recorded before the silent wait below, so count() shows that a request arrived even when
      // it gets no answer.
      received.push_back(method);
      lastArguments = arguments;
      // Nothing completes never, so the request stays open until the sender's own time limit ends
      // it.
      if (silentFor.contains(method)) co_await never.wait();
      co_return QVariant();
    });
  }
  ~ScriptedCallWindowSide() { channel.close(); }
  void send(const QString& method, const QVariantMap& arguments) {
    // Channel, method and arguments are passed as parameters and not captured. A coroutine keeps
    // its parameters in its own frame, while captures live in the lambda object, a temporary that
    // is gone once the coroutine has suspended and send() has returned.
    spawn([](WindowCallChannel* channel, QString method, QVariantMap arguments) -> QCoro::Task<> {
      co_await channel->invoke(method, arguments);
    }(&channel, method, arguments));
  }
  int count(const QString& method) const { return int(std::count(received.begin(), received.end(), method)); }

  WindowCallChannel channel{CallWindowSide::callWindow};
  std::vector<QString> received;
  QVariantMap lastArguments;
  QSet<QString> silentFor;
  CallWindowCompletion never;
};

// Makes scripted windows; each announces itself as ready right away (before
// the factory has answered) unless told otherwise.
class ScriptedCallWindowFactory final : public CallWindowFactory {
 public:
  explicit ScriptedCallWindowFactory(ScriptedCallWindowSide& side) : side_(side) {}
  QCoro::Task<std::shared_ptr<CallWindow>> create() override {
    // Counted before the failure check, so made is the number of attempts, including those that
    // throw.
    ++made;
    if (fail) throw std::runtime_error("no window");
    // The first window gets id 101, the second 102, so an id also tells which creation it came
    // from.
    auto window = std::make_shared<ScriptedCallWindow>(100 + made);
    windows.push_back(window);
    // Sending this ahead of the return checks that the session does not lose a "ready" that comes
    // before create() has delivered its window.
    if (announce) side_.send(QStringLiteral("ready"), readyArguments);
    co_return window;
  }

  int made = 0;
  bool fail = false;
  bool announce = true;
  QVariantMap readyArguments = bareCallWindowMessage();
  std::vector<std::shared_ptr<ScriptedCallWindow>> windows;

 private:
  // Held by reference, so the side must outlive the factory. The fixture declares side first for
  // that reason.
  ScriptedCallWindowSide& side_;
};

class CallWindowSessionTest : public ::testing::Test {
 protected:
  CallWindowSessionTest() {
    // The session gets the real clock class, yet its time limits follow the fixture's FakeTime,
    // which is why the tests can end them with advance(). The last argument stands in for bringing
    // the main window forward and records the flag it was given.
    session = std::make_shared<CallWindowSession>(
        factory, std::make_shared<WindowCallChannel>(CallWindowSide::main), std::make_shared<SystemCallClock>(),
        [this](bool evenIfHidden) -> QCoro::Task<> {
          focusCalls.push_back(evenIfHidden);
          co_return;
        });
  }
  // dispose() is a coroutine, so it is run to its end here, while the side, the factory and the
  // fake time it may need are still alive.
  ~CallWindowSessionTest() override { resultOf(session->dispose()); }

  std::shared_ptr<CallWindow> ensured() { return resultOf(session->ensure()); }

  FakeTime time;
  LogCapture log;
  ScriptedCallWindowSide side;
  std::shared_ptr<ScriptedCallWindowFactory> factory = std::make_shared<ScriptedCallWindowFactory>(side);
  std::vector<bool> focusCalls;
  std::shared_ptr<CallWindowSession> session;
};

const QString kWindowLog = QStringLiteral("talvio.calls.window");

// Two calls to ensure() before the first has finished share one creation and get the same window.
// Once it exists, a further call returns it without asking the factory, so made stays 1. The
// "window" request carries the id, 101 here.
TEST_F(CallWindowSessionTest, AWindowIsMadeOnceReadyAndToldItsId) {
  auto first = session->ensure();
  auto second = session->ensure();
  const auto window = resultOf(std::move(first));
  ASSERT_TRUE(window);
  EXPECT_EQ(resultOf(std::move(second)), window);
  EXPECT_EQ(factory->made, 1);
  EXPECT_EQ(side.count(QStringLiteral("window")), 1);
  EXPECT_EQ(readWindowMessage(side.lastArguments), window->id());
  EXPECT_EQ(ensured(), window);
  EXPECT_EQ(factory->made, 1);
}

TEST_F(CallWindowSessionTest, SendingWithoutAWindowFailsAndSendsNothing) {
  try {
    resultOf(session->send(CallWindowHide{}, 3s));
    ADD_FAILURE() << "sent";
  } catch (const CallWindowGoneException& error) {
    EXPECT_EQ(error.reason(), QStringLiteral("no call window"));
    EXPECT_STREQ(error.what(), "CallWindowGoneException(no call window)");
  }
  // The failure comes before anything is put on the channel, so the other side has no trace of the
  // request.
  EXPECT_TRUE(side.received.empty());
}

TEST_F(CallWindowSessionTest, TwoCreationsThatFailInARowEndSeparateWindows) {
  // A "ready" without the version is not one: the wait runs out after 5 s.
  QVariantMap unversioned;
  unversioned.insert(QStringLiteral("v"), QStringLiteral("1"));
  factory->readyArguments = unversioned;
  auto creation = session->ensure();
  // The timer must be pending before the clock moves. If time advanced earlier, the limit would
  // start from the later moment and the 5 s below would not reach it.
  ASSERT_EVENTUALLY(factory->made == 1 && time.clock().pendingTimers() >= 1);
  // 4999ms and then 1ms pin the limit to exactly 5 s.
  time.advance(4999ms);
  EXPECT_FALSE(creation.isReady());
  time.advance(1ms);
  EXPECT_EQ(resultOf(std::move(creation)), nullptr);
  // A window that was made but did not become ready is closed and not left behind.
  EXPECT_EVENTUALLY_EQ(factory->windows.front()->destroyed, 1);
  EXPECT_FALSE(session->gaveUp());
  EXPECT_TRUE(log.contains(kWindowLog, LogLevel::warning, QStringLiteral("could not make the call window")));

  factory->fail = true;
  // The factory throws this time, but ensure() turns that into null as well. It is the second
  // failure in a row, so the session gives up.
  EXPECT_EQ(ensured(), nullptr);
  EXPECT_TRUE(session->gaveUp());
  EXPECT_EQ(ensured(), nullptr);
  // Still 2 after the last ensure(): a session that has given up does not ask the factory again.
  EXPECT_EQ(factory->made, 2);
  EXPECT_EQ(log.matching(kWindowLog, LogLevel::warning, QStringLiteral("failed twice")).size(), 1);
}

TEST_F(CallWindowSessionTest, AWindowThatNeverTakesItsIdIsClosedAndTheNextCreationIsNotHeld) {
  // This window does announce itself as ready but leaves the request carrying its id unanswered.
  // That step has a 5 s limit too, and running out of it counts as a failed creation.
  side.silentFor.insert(QStringLiteral("window"));
  auto creation = session->ensure();
  ASSERT_EVENTUALLY(side.count(QStringLiteral("window")) == 1);
  time.advance(4999ms);
  EXPECT_FALSE(creation.isReady());
  time.advance(1ms);
  EXPECT_EQ(resultOf(std::move(creation)), nullptr);
  EXPECT_EVENTUALLY_EQ(factory->windows.front()->destroyed, 1);
  EXPECT_TRUE(log.contains(kWindowLog, LogLevel::warning, QStringLiteral("could not make the call window")));

  // The next call makes a window of its own.
  side.silentFor.clear();
  const auto window = ensured();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(factory->made, 2);
  EXPECT_EQ(session->currentWindow(), window);
}

TEST_F(CallWindowSessionTest, TwoLossesInOneCallEndSeparateWindowsButOnePerCallDoesNot) {
  std::vector<int> lost;
  Subscription listening = session->windowLost().listen([&](int) { lost.push_back(0); });

  // Lost by vanishing, in one call, then by not answering in the next.
  auto window = ensured();
  // The window has the focus when it vanishes, and the session responds by calling the main
  // window's focus function once, with evenIfHidden false.
  factory->windows.back()->focused = true;
  factory->windows.back()->vanish();
  ASSERT_EVENTUALLY(lost.size() == 1u);
  EXPECT_EQ(session->currentWindow(), nullptr);
  EXPECT_EVENTUALLY_EQ(focusCalls, std::vector<bool>{false});
  // Ending the call clears its losses. The count goes 1, back to 0 here, 1 with the timeout below
  // and 2 with the last vanish, which is when the session gives up. Without this line the timeout
  // would already be the second loss.
  session->noteCallOver();

  ASSERT_NE(ensured(), nullptr);
  side.silentFor.insert(QStringLiteral("hide"));
  auto hiding = session->send(CallWindowHide{}, 3s);
  ASSERT_EVENTUALLY(side.count(QStringLiteral("hide")) == 1);
  // The clock moves by exactly the limit given to send(). The caller gets the timeout as an
  // exception, and the window is also reported as lost.
  time.advance(3s);
  EXPECT_THROW(resultOf(std::move(hiding)), CallWindowTimeout);
  EXPECT_EQ(lost.size(), 2u);
  EXPECT_FALSE(session->gaveUp());
  EXPECT_TRUE(log.contains(kWindowLog, LogLevel::warning, QStringLiteral("did not answer hide in time")));

  // The same call loses its new window too.
  ASSERT_NE(ensured(), nullptr);
  factory->windows.back()->vanish();
  ASSERT_EVENTUALLY(lost.size() == 3u);
  EXPECT_TRUE(session->gaveUp());
  EXPECT_EQ(ensured(), nullptr);
  // Three windows for three losses; the ensure() after giving up made none.
  EXPECT_EQ(factory->made, 3);
}

TEST_F(CallWindowSessionTest, ActionsAndMediaEventsCountOnlyWhileAWindowIsCurrent) {
  std::vector<CallWindowAction> actions;
  std::vector<MediaEvent> events;
  Subscription a = session->actions().listen([&](CallWindowAction x) { actions.push_back(x); });
  Subscription e = session->mediaEvents().listen([&](const MediaEvent& x) { events.push_back(x); });
  ASSERT_NE(ensured(), nullptr);
  side.send(QStringLiteral("action"), actionMessage(CallWindowAction::hangUp));
  side.send(QStringLiteral("media.event"), mediaEventMessage(RemoteCameraChanged{true}));
  // The action was sent first and requests arrive in order, so once the media event is here the
  // action has been handled too.
  ASSERT_EVENTUALLY(events.size() == 1u);
  EXPECT_EQ(actions, std::vector<CallWindowAction>{CallWindowAction::hangUp});

  factory->windows.back()->vanish();
  // The loss has to be noticed before the next messages go out; while the window is still current
  // they would be counted.
  ASSERT_EVENTUALLY(session->currentWindow() == nullptr);
  side.send(QStringLiteral("action"), actionMessage(CallWindowAction::accept));
  side.send(QStringLiteral("media.event"), mediaEventMessage(MediaConnected{}));
  side.send(QStringLiteral("ping"), bareCallWindowMessage());
  // Requests arrive in order: once this one is answered the three before it were dropped.
  resultOf(WindowCallChannel(CallWindowSide::callWindow).invoke(QStringLiteral("ping"), bareCallWindowMessage()));
  EXPECT_EQ(actions.size(), 1u);
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(CallWindowSessionTest, DestroyReleasesThenClosesEvenWhenTheWindowIsSilent) {
  ASSERT_NE(ensured(), nullptr);
  side.silentFor.insert(QStringLiteral("release"));
  auto first = session->destroy();
  // The second destroy() joins the one under way, which is why one release request and one close
  // are seen for two calls.
  auto second = session->destroy();
  ASSERT_EVENTUALLY(side.count(QStringLiteral("release")) == 1);
  // The window gets 2 s to release. After that the session logs a warning and closes it anyway.
  time.advance(2s);
  resultOf(std::move(first));
  resultOf(std::move(second));
  EXPECT_EQ(factory->windows.back()->destroyed, 1);
  EXPECT_EQ(side.count(QStringLiteral("release")), 1);
  EXPECT_TRUE(log.contains(kWindowLog, LogLevel::warning, QStringLiteral("did not release")));
  EXPECT_EQ(session->currentWindow(), nullptr);
}

TEST_F(CallWindowSessionTest, DestroyAndDisposeDuringACreationCloseTheNewWindow) {
  // Without the announcement the creation stays open, which gives the test time to call destroy()
  // in the middle of it.
  factory->announce = false;
  auto creation = session->ensure();
  ASSERT_EVENTUALLY(factory->made == 1);
  auto destroying = session->destroy();
  side.send(QStringLiteral("ready"), bareCallWindowMessage());
  // destroy() does not cancel the creation: the caller still receives its window, which is then
  // closed.
  ASSERT_NE(resultOf(std::move(creation)), nullptr);
  resultOf(std::move(destroying));
  EXPECT_EQ(factory->windows.back()->destroyed, 1);
  EXPECT_EQ(session->currentWindow(), nullptr);

  auto late = session->ensure();
  ASSERT_EVENTUALLY(factory->made == 2);
  auto disposing = session->dispose();
  side.send(QStringLiteral("ready"), bareCallWindowMessage());
  // dispose() differs from destroy(): the waiting caller gets null, although the new window is
  // still closed once. The session is then finished for good, so the last ensure() gives null as
  // well.
  EXPECT_EQ(resultOf(std::move(late)), nullptr);
  resultOf(std::move(disposing));
  EXPECT_EQ(factory->windows.back()->destroyed, 1);
  EXPECT_EQ(ensured(), nullptr);
}

}  // namespace
}  // namespace talvio
