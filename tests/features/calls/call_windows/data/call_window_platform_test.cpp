// Window operations and the Linux call windows, on real Qt windows offscreen;
// and a call shown in a separate call window of this process, end to end.

#include "core/diagnostics/uncaught_errors.h"
#include "features/calls/call_windows/application/multi_window_call_host.h"
#include "features/calls/application/in_app_call_host.h"
#include "features/calls/call_windows/data/platform_call_window.h"
#include "features/calls/call_windows/data/window_call_channel.h"
#include "features/calls/call_windows/data/window_ops.h"
#include "features/calls/call_windows/presentation/call_window_app.h"
#include "features/calls/presentation/desktop/desktop_call_window.h"
#include "features/calls/presentation/desktop/desktop_incoming_card.h"
#include "support/eventually.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/task_result.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

const QString kPlatformLog = QStringLiteral("talvio.calls.window");

// These texts are also what the log shows for an operation that failed, so a changed wording shows
// up there too. Sizes are rounded to whole numbers: 479.6 is written as 480.
TEST(WindowOpsTest, TextFormsAndFrameOrigins) {
  const std::vector<std::pair<WindowOp, const char*>> texts{
      {WindowOp::flagged(WindowOpKind::titleBarHidden, true), "title bar hidden"},
      {WindowOp::flagged(WindowOpKind::titleBarHidden, false), "title bar"},
      {WindowOp::flagged(WindowOpKind::controlButtonsVisible, false), "buttons off"},
      {WindowOp::flagged(WindowOpKind::resizable, true), "resizable on"},
      {WindowOp::flagged(WindowOpKind::hasShadow, true), "shadow on"},
      {WindowOp::flagged(WindowOpKind::overFullScreen, false), "over full screen off"},
      {WindowOp::sized(WindowOpKind::minimumSize, 400, 479.6), "minimum size 400x480"},
      {WindowOp::sized(WindowOpKind::position, -10, 20), "position -10,20"},
      {WindowOp::sized(WindowOpKind::contentPosition, 1560, 870), "content position 1560,870"},
      {WindowOp::sized(WindowOpKind::contentSize, 880, 560), "size 880x560"},
      {WindowOp::center(), "centre"},
      {WindowOp::toggleMaximise(), "maximise or restore"},
      {WindowOp::restore(), "restore"},
  };
  for (const auto& [op, text] : texts) EXPECT_EQ(op.toString(), QLatin1String(text));
  // 0.0 and -0.0 compare equal but differ in their bits. Equal values must have equal hashes, or a
  // hashed container would treat them as two operations, so the hash cannot be taken from the raw
  // bits alone.
  EXPECT_EQ(WindowOp::sized(WindowOpKind::position, 0.0, 1), WindowOp::sized(WindowOpKind::position, -0.0, 1));
  EXPECT_EQ(std::hash<WindowOp>{}(WindowOp::sized(WindowOpKind::position, 0.0, 1)),
            std::hash<WindowOp>{}(WindowOp::sized(WindowOpKind::position, -0.0, 1)));

  // Ordered comparisons with NaN are false, so a range check can let it through. The last row
  // makes sure that it ends in the plain point and not in a NaN origin.
  const double nan = std::nan("");
  const QPointF point(100, 50);
  const struct {
    const char* name;
    WindowEdges content;
    WindowEdges frame;
    QPointF origin;
  } origins[] = {
      {"content inside the frame", {108, 80, 508, 380}, {100, 50, 516, 388}, {92, 20}},
      {"content as large as the frame", {0, 0, 10, 10}, {0, 0, 10, 10}, {100, 50}},
      {"content outside the frame", {90, 80, 508, 380}, {100, 50, 516, 388}, {100, 50}},
      {"an empty frame", {108, 80, 508, 380}, {100, 50, 100, 388}, {100, 50}},
      {"empty content", {108, 80, 108, 380}, {100, 50, 516, 388}, {100, 50}},
      {"not a number", {nan, 80, 508, 380}, {100, 50, 516, 388}, {100, 50}},
  };
  // The frame's origin is the wanted content point minus the content's offset within the frame. In
  // the first row the offset is 108 - 100 = 8 and 80 - 50 = 30, so (100, 50) becomes (92, 20).
  // Edges that make no sense, such as an empty frame or content that starts left of it, give the
  // point unchanged.
  for (const auto& c : origins) EXPECT_EQ(frameOriginFor(point, c.content, c.frame), c.origin) << c.name;
}

TEST(WindowOpsTest, AFailingOperationIsLoggedAndTheRestStillApply) {
  LogCapture log;
  QWindow window;
  window.resize(300, 200);
  window.show();
  BorrowedNativeWindow borrowed(&window);
  // The result is the number of operations that failed, so an empty list gives 0.
  EXPECT_EQ(applyWindowOps(borrowed, {}), 0);
  // The bad size stands in the middle on purpose: the minimum size before it and the size after it
  // must both take effect, with the failure counted as 1.
  const int failed = applyWindowOps(borrowed, {WindowOp::sized(WindowOpKind::minimumSize, 100, 80),
                                               WindowOp::sized(WindowOpKind::contentSize, -1, 5),
                                               WindowOp::sized(WindowOpKind::contentSize, 420, 260)});
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(window.minimumSize(), QSize(100, 80));
  // Checked with a wait because a window system may apply a new size some time after it was asked
  // for.
  EXPECT_EVENTUALLY_EQ(window.size(), QSize(420, 260));
  const auto warnings = log.matching(kPlatformLog, LogLevel::warning, QStringLiteral("could not"));
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_EQ(warnings.front().message, QStringLiteral("could not size -1x5"));

  // Maximise and back again.
  EXPECT_EQ(applyWindowOps(borrowed, {WindowOp::toggleMaximise()}), 0);
  EXPECT_TRUE(window.windowStates() & Qt::WindowMaximized);
  // The same operation is sent again; it goes by the window's current state, so the second one
  // restores.
  EXPECT_EQ(applyWindowOps(borrowed, {WindowOp::toggleMaximise()}), 0);
  EXPECT_FALSE(window.windowStates() & Qt::WindowMaximized);
}

TEST(WindowOpsTest, TheRunnerFindsTheWindowByItsNativeId) {
  QWidget widget;
  widget.resize(300, 200);
  // A top-level widget has no windowHandle() until its native window is created, which show()
  // does, so the id cannot be read earlier.
  widget.show();
  const qint64 id = nativeWindowId(widget.windowHandle());
  EXPECT_EQ(resultOf(runWindowOpsInBackground(id, {WindowOp::flagged(WindowOpKind::titleBarHidden, true),
                                                   WindowOp::sized(WindowOpKind::contentSize, 500, 320)})),
            0);
  EXPECT_TRUE(widget.windowFlags().testFlag(Qt::FramelessWindowHint));
  // Changing a visible widget's flags through Qt's setWindowFlags() hides it, so this catches a
  // flag change that does not show the window again.
  EXPECT_TRUE(widget.isVisible());
  EXPECT_EVENTUALLY_EQ(widget.size(), QSize(500, 320));
  // An id that matches no window is an error for the whole batch and throws, unlike a single
  // failing operation, which is only counted.
  EXPECT_THROW(resultOf(runWindowOpsInBackground(id + 1000, {WindowOp::center()})), WindowOpError);
}

// Plain widgets stand in for call-window applications here.
struct PlainEngineWindows {
  // The lambda captures this, so the struct must stay where it is while the system can still
  // create windows. It adds to made, which is declared later, but that is fine because it runs on
  // creation and not during construction.
  std::shared_ptr<InProcessCallWindowSystem> system = std::make_shared<InProcessCallWindowSystem>([this] {
    auto* widget = new QWidget;
    widget->resize(200, 100);
    made.push_back(widget);
    return widget;
  });
  // QPointer turns null when its widget is deleted, which lets a test see that a window is really
  // gone.
  std::vector<QPointer<QWidget>> made;
};

class PlatformCallWindowTest : public ::testing::Test {
 protected:
  std::shared_ptr<PlatformCallWindow> make() {
    // The factory returns the general window type; the cast gives the tests inCallMode() and
    // handle().
    auto window = std::dynamic_pointer_cast<PlatformCallWindow>(resultOf(factory->create()));
    EXPECT_TRUE(window);
    return window;
  }
  QWidget* widget() const { return windows.made.back().data(); }

  LogCapture log;
  PlainEngineWindows windows;
  // Declared after windows because it is built from windows.system.
  std::shared_ptr<PlatformCallWindowFactory> factory =
      std::make_shared<PlatformCallWindowFactory>(windows.system, std::make_shared<SystemCallClock>());
};

TEST_F(PlatformCallWindowTest, ACardSitsInTheWorkAreasCornerAndACallWindowIsAWindow) {
  const auto window = make();
  ASSERT_TRUE(window);
  EXPECT_FALSE(widget()->isVisible());
  EXPECT_EQ(widget()->windowTitle(), QStringLiteral("Talvio"));

  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  resultOf(window->showCard(QSize(340, 150)));
  EXPECT_TRUE(widget()->isVisible());
  // QRect::right() and bottom() are one less than the true edge, hence the + 1. With a work area
  // of 1920x1080 at the origin, the left side is 1919 + 1 - 340 - 20 = 1560 and the top is 1079 +
  // 1 - 150 - 20 = 910, which leaves a margin of 20.
  EXPECT_EVENTUALLY_EQ(widget()->geometry(),
                       QRect(area.right() + 1 - 340 - 20, area.bottom() + 1 - 150 - 20, 340, 150));
  // Together these flags keep the card above other windows without taking the keyboard focus from
  // whatever the user is doing.
  EXPECT_TRUE(widget()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(widget()->windowFlags().testFlag(Qt::Tool));
  EXPECT_TRUE(widget()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_FALSE(window->inCallMode());

  // Focus brings back only a call window: a hidden card stays hidden.
  window->hide();
  window->focus();
  // hide() and focus() return before their work is done. Without this wait the check could pass
  // just because focus() had not run yet.
  resultOf(window->handle().settled());
  EXPECT_FALSE(widget()->isVisible());

  // One window serves both forms, so showing a call has to undo what the card set: staying on top
  // and being a tool window. It also sets a minimum size of 400x480.
  resultOf(window->showCall(QSize(480, 560), true, true));
  EXPECT_TRUE(widget()->isVisible());
  EXPECT_EVENTUALLY_EQ(widget()->size(), QSize(480, 560));
  EXPECT_FALSE(widget()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(widget()->windowFlags().testFlag(Qt::Tool));
  EXPECT_TRUE(widget()->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(widget()->minimumSize(), QSize(400, 480));
  EXPECT_TRUE(window->inCallMode());
}

TEST_F(PlatformCallWindowTest, AHideRightAfterAPlacementWins) {
  const auto window = make();
  // The placement is deliberately not awaited before hide(), so the two overlap. The later request
  // must win, or a call that ended while its window was being placed would leave that window on
  // screen.
  auto placing = window->showCall(QSize(880, 560), true, false);
  window->hide();
  resultOf(std::move(placing));
  resultOf(window->handle().settled());
  EXPECT_FALSE(widget()->isVisible());
}

TEST_F(PlatformCallWindowTest, FlagsAlreadySetCostNothingUntilABatchFails) {
  QWidget target;
  target.show();
  int runs = 0;
  int failures = 0;
  // The handle gets a runner that touches no window. It counts the batches and returns failures as
  // the number of failed operations, so setting that to 1 makes a batch count as failed.
  CallWindowHandle handle(std::make_unique<NativeCallWindowHandle>(&target),
                          [&](qint64, QList<WindowOp>) -> QCoro::Task<int> {
                            ++runs;
                            co_return failures;
                          });
  // A handle lives in shared ownership for its queue.
  auto shared = std::shared_ptr<CallWindowHandle>(&handle, [](CallWindowHandle*) {});
  resultOf(shared->setFlag(WindowOpKind::resizable, false));
  resultOf(shared->setFlag(WindowOpKind::resizable, false));
  // The second request asks for a value already known to be set, so no batch is run for it.
  EXPECT_EQ(runs, 1);
  failures = 1;
  resultOf(shared->setFlag(WindowOpKind::hasShadow, false));
  EXPECT_EQ(runs, 2);
  // The failed batch is forgotten: the window is read again and the operation sent anew.
  resultOf(shared->setFlag(WindowOpKind::hasShadow, false));
  // The same request as before, but it does run: after a failure the handle cannot assume that the
  // flag was set.
  EXPECT_EQ(runs, 3);
  // The handle and the target are locals, so queued work has to finish before they go out of
  // scope.
  resultOf(shared->settled());
}

TEST_F(PlatformCallWindowTest, DestroyClosesOnceAndForcesAWindowThatRefusesToClose) {
  FakeTime time;
  const auto window = make();
  bool gone = false;
  // The window is passed as a shared pointer parameter, so the coroutine keeps it alive until
  // gone() has finished.
  spawn([](std::shared_ptr<PlatformCallWindow> w, bool* gone) -> QCoro::Task<> {
    co_await w->gone();
    *gone = true;
  }(window, &gone));
  // The call window keeps a close listener when it was never released.
  NativeCallWindowHandle self(widget());
  int refused = 0;
  // While this listener is registered the widget does not close when asked, so destroy() has to
  // fall back on its time limit.
  self.addCloseListener([&] { ++refused; });

  auto first = window->destroy();
  auto second = window->destroy();
  // Both conditions are needed before time moves: the close request has been refused, and the
  // timer that will force the matter is running.
  ASSERT_EVENTUALLY(refused == 1 && time.clock().pendingTimers() >= 1);
  EXPECT_FALSE(gone);
  time.advance(3s);
  resultOf(std::move(first));
  resultOf(std::move(second));
  EXPECT_TRUE(gone);
  // One close request for two calls to destroy(): the second waits for the first.
  EXPECT_EQ(refused, 1);
  // After 3 s the widget is deleted outright, and those waiting on gone() are released although
  // the window did not report closing.
  EXPECT_TRUE(windows.made.back().isNull());
  EXPECT_TRUE(log.contains(kPlatformLog, LogLevel::warning, QStringLiteral("did not report closing")));
}

// ---- A call in a separate window of this process, end to end.

class NoCallMedia final : public MediaEngine {
 public:
  Stream<MediaEvent> events() const override { return {}; }
  AudioRoutes audioRoutes() const override { return {AudioRoute::speaker}; }
  QCoro::Task<> connect(QString, QString, bool, bool) override { co_return; }
  QCoro::Task<> disconnect() override { co_return; }
  QCoro::Task<> startPreview(CameraFacing) override { co_return; }
  QCoro::Task<> setMicrophoneEnabled(bool) override { co_return; }
  QCoro::Task<> setCameraEnabled(bool) override { co_return; }
  QCoro::Task<> setCameraFacing(CameraFacing) override { co_return; }
  QCoro::Task<> setAudioRoute(AudioRoute) override { co_return; }
  std::optional<CallVideoView> localView(bool) const override { return std::nullopt; }
  std::optional<CallVideoView> remoteView() const override { return std::nullopt; }
  void dispose() override {}
};

// The id is the same for each call made here, so a changed phase or medium is an update of one
// call and not a new call.
Call separateCall(CallPhase phase, CallMedia media = CallMedia::voice) {
  Call call;
  call.peer = CallPeer{QStringLiteral("user-anna"), QStringLiteral("Anna Keller"), QStringLiteral("chat-anna")};
  call.media = media;
  call.phase = std::move(phase);
  call.id = QStringLiteral("c1");
  call.flags.routes = {AudioRoute::speaker};
  return call;
}

class SeparateCallWindowTest : public ::testing::Test {
 protected:
  SeparateCallWindowTest() {
    session = std::make_shared<CallWindowSession>(
        std::make_shared<PlatformCallWindowFactory>(system, std::make_shared<SystemCallClock>()),
        std::make_shared<WindowCallChannel>(CallWindowSide::main), std::make_shared<SystemCallClock>(),
        [](bool) -> QCoro::Task<> { co_return; });
    host = std::make_shared<MultiWindowCallHost>(session, inApp, [] { return QStringLiteral("dark"); });
    host->start();
    listening = host->actions().listen([this](CallWindowAction action) { actions.push_back(action); });
  }
  ~SeparateCallWindowTest() override {
    // The host goes first because it works through the session. The session's teardown is then
    // awaited, so its window is closed before the members are destroyed.
    host->dispose();
    resultOf(session->dispose());
  }
  // Null before the first window is made and again after the last one is deleted.
  CallWindowApp* app() const { return apps.empty() ? nullptr : apps.back().data(); }

  std::vector<QPointer<CallWindowApp>> apps;
  std::shared_ptr<InProcessCallWindowSystem> system = std::make_shared<InProcessCallWindowSystem>([this] {
    CallWindowApp* app = makeCallWindowApp([] { return std::make_shared<NoCallMedia>(); });
    apps.emplace_back(app);
    return app;
  });
  std::shared_ptr<InAppCallHost> inApp = std::make_shared<InAppCallHost>(nullptr);
  std::shared_ptr<CallWindowSession> session;
  std::shared_ptr<MultiWindowCallHost> host;
  std::vector<CallWindowAction> actions;
  Subscription listening;
};

TEST_F(SeparateCallWindowTest, ACallIsDrawnInItsOwnWindowAndItsActionsComeBack) {
  host->show(CallWindowSurface::card, separateCall(CallIncomingRinging{}), false);
  ASSERT_EVENTUALLY(app() && app()->card() && app()->isVisible());
  EXPECT_EQ(app()->size(), QSize(340, 150));
  // The theme comes from the function given to the host in the constructor, so this shows it
  // crossing the channel into the window's state.
  EXPECT_EQ(app()->engine().state().theme, QStringLiteral("dark"));
  // The in-app host shows nothing meanwhile, so the call is not drawn in two places.
  EXPECT_EQ(inApp->view().surface, CallWindowSurface::none);

  // The card's window is reused: the same app changes its content and grows from 340x150 to
  // 480x560.
  host->show(CallWindowSurface::window, separateCall(CallConnecting{}), true);
  ASSERT_EVENTUALLY(app()->callWindow() != nullptr);
  EXPECT_EVENTUALLY_EQ(app()->size(), QSize(480, 560));
  EXPECT_EQ(host->placedSize(), QSize(480, 560));

  // Two updates before the queue runs send one, with the later call; a switch to video grows the window.
  host->update(separateCall(CallConnected{}));
  host->update(separateCall(CallConnected{}, CallMedia::video));
  resultOf(host->settled());
  EXPECT_EQ(app()->callWindow()->call().media, CallMedia::video);
  EXPECT_EVENTUALLY_EQ(app()->size(), QSize(880, 560));

  // A press in the call window travels back over the channel, through the session, to whoever
  // listens to the host.
  app()->engine().act(CallWindowAction::toggleMute);
  ASSERT_EVENTUALLY(actions.size() == 1u);
  EXPECT_EQ(actions.front(), CallWindowAction::toggleMute);

  host->hide();
  resultOf(host->settled());
  // Hiding keeps the window alive, so app() can still be used here; it goes away with destroy()
  // below.
  EXPECT_FALSE(app()->isVisible());
  EXPECT_EQ(app()->engine().state().surface, CallWindowSurface::none);

  // The session's teardown releases the window and closes it for good.
  resultOf(session->destroy());
  EXPECT_EVENTUALLY(apps.back().isNull());
}

TEST_F(SeparateCallWindowTest, WithoutAWindowTheCallIsDrawnInsideTheMainWindow) {
  // An engine window that never reports "ready": no window twice, then calls stay inside.
  FakeTime time;
  // Clears the call window's end of the channel, so no handler left there can answer for the plain
  // widget, which has no code to say "ready".
  WindowMessenger::instance().unregisterHandler(QString::fromLatin1(kCallWindowChannelName),
                                                CallWindowSide::callWindow);
  auto silent = std::make_shared<InProcessCallWindowSystem>([] { return new QWidget; });
  // The fixture's session makes working windows, so session and host are replaced by a pair that
  // uses the silent system. Both share the fixture's in-app host, where the call should end up.
  session = std::make_shared<CallWindowSession>(
      std::make_shared<PlatformCallWindowFactory>(silent, std::make_shared<SystemCallClock>()),
      std::make_shared<WindowCallChannel>(CallWindowSide::main), std::make_shared<SystemCallClock>(),
      [](bool) -> QCoro::Task<> { co_return; });
  host = std::make_shared<MultiWindowCallHost>(session, inApp, [] { return QStringLiteral("light"); });
  host->start();
  // The earlier subscription belongs to the replaced host, so the test has to listen again on the
  // new one.
  listening = host->actions().listen([this](CallWindowAction action) { actions.push_back(action); });

  host->show(CallWindowSurface::window, separateCall(CallConnected{}), true);
  ASSERT_EVENTUALLY(time.clock().pendingTimers() >= 1);
  // One run of the 5 s ready limit is enough to move this call into the main window.
  time.advance(5s);
  ASSERT_EVENTUALLY(inApp->view().surface == CallWindowSurface::window);
  EXPECT_TRUE(session->inApp());
  // An action from the in-app view comes out of the same stream as one from a separate window, so
  // listeners need not know where the call is drawn.
  inApp->act(CallWindowAction::hangUp);
  ASSERT_EVENTUALLY(actions.size() == 1u);
  host->hide();
  EXPECT_EQ(inApp->view().surface, CallWindowSurface::none);
  // The flag describes the call being shown: it is set while that call is drawn inside the main
  // window and cleared once it is hidden.
  EXPECT_FALSE(session->inApp());
}

}  // namespace
}  // namespace talvio
