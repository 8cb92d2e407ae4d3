// The desktop shell around the window: closing, quitting with and without a
// tray, the close notice, the badge and bringing the window back from the tray.

#include "app/desktop/desktop_platform.h"
#include "app/desktop/desktop_shell_host.h"
#include "app/desktop/tray_menu_state.h"
#include "app/shell/shell_hooks.h"
#include "core/di/di.h"
#include "core/security/secure_store_keys.h"
#include "core/security/secure_store_provider.h"
#include "core/utils/wait_for.h"
#include "core/utils/main_window.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_modal_route.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "support/in_memory_secure_store.h"
#include "support/ui_kit.h"

#include <QCoroTimer>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// A tray whose presence the test decides; keeps what it was shown.
class FakeTray final : public SystemTray {
 public:
  explicit FakeTray(bool available) : available_(available) {}
  QCoro::Task<> show(TrayMenu menu) override {
    // An unavailable tray drops the menu without reporting an error, so isShown() stays false even
    // after show() was called.
    if (available_) shown = std::move(menu);
    co_return;
  }
  QCoro::Task<> remove() override {
    shown.reset();
    co_return;
  }
  Stream<TrayAction> actions() const override { return actionsOut.stream(); }
  Stream<Signal> menuOpened() const override { return opened.stream(); }
  Stream<Signal> iconActivations() const override { return activations.stream(); }
  bool isShown() const override { return shown.has_value(); }

  std::optional<TrayMenu> shown;
  StreamController<TrayAction> actionsOut;
  StreamController<Signal> opened;
  StreamController<Signal> activations;

 private:
  bool available_;
};

class RecordingBadge final : public AppBadge {
 public:
  // Keeps repeats and their order, so a test can tell a single update from several with the same
  // count.
  QCoro::Task<> setCount(int count) override {
    counts.push_back(count);
    co_return;
  }
  std::vector<int> counts;
};

// Notes that its widget was painted.
class PaintWatch final : public QObject {
 public:
  PaintWatch(QObject* parent, bool& painted) : QObject(parent), painted_(painted) {}
  // Returning false lets the event go on to the widget, which still paints as usual.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted_ = true;
    return false;
  }

 private:
  bool& painted_;
};

class DesktopShellHostTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureUiKit(); }

  // The order matters: the window owns the host through its layout, and the host was built on a
  // reference to the container, so the window goes first and the container is disposed of after
  // it. The container is null if a test ended before creating one. The endCall hook outlives the
  // test and may capture locals of the test body, so it is cleared here.
  void TearDown() override {
    host = nullptr;
    window.reset();
    if (container) container->dispose();
    shellHooks().endCall = {};
  }

  // Builds the shell around a real widget with each outside service replaced by a fake, then
  // returns once the window is exposed and the tray menu was handed over. A test that needs a
  // stored value or an endCall hook at start-up sets it before calling this.
  void start(bool trayAvailable, bool callsAvailable = false) {
    window = std::make_unique<QWidget>();
    window->setObjectName(QLatin1String(mainWindowObjectName));
    window->resize(900, 640);
    // Exiting is only counted, so the test process survives a quit and a test can check that it
    // happened exactly once.
    controller = std::make_shared<NativeWindowController>([this] { ++exits; }, QString());
    tray = std::make_shared<FakeTray>(trayAvailable);
    std::vector<Override> overrides;
    // Pinned so that the outcome does not depend on the system the tests run on.
    overrides.push_back(desktopShellPlatformProvider.overrideWithValue(DesktopShellPlatform::linuxDesktop));
    overrides.push_back(windowControllerProvider.overrideWithValue(std::shared_ptr<WindowController>(controller)));
    overrides.push_back(systemTrayProvider.overrideWithValue(std::shared_ptr<SystemTray>(tray)));
    overrides.push_back(appBadgeProvider.overrideWithValue(std::shared_ptr<AppBadge>(badge)));
    overrides.push_back(secureStoreProvider.overrideWithValue(std::shared_ptr<SecureStore>(store)));
    overrides.push_back(trayMenuStateProvider.overrideWithValue(TrayMenuState{}));
    overrides.push_back(shellCallsAvailableProvider.overrideWithValue(callsAvailable));
    container = std::make_unique<ProviderContainer>(std::move(overrides));
    // The layout below reparents the host to the window, which then deletes it; the fixture's raw
    // pointer never does.
    host = new DesktopShellHost(new QWidget, *container, window.get());
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(host);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The tray starts after the window's first frame.
    ASSERT_TRUE(processEventsUntil([this] { return host->lastTrayMenu().has_value(); }));
  }

  // Runs one round of events only. What follows a close is asynchronous, so tests wait for the
  // outcome with processEventsUntil instead of checking it straight away.
  void attemptClose() {
    window->close();
    QCoreApplication::processEvents();
  }

  // Null when no modal is open, but a closed one can still be found until it is deleted.
  TlModalRoute* notice() { return window->findChild<TlModalRoute*>(); }
  void press(const QString& key) {
    auto* widget = window->findChild<QWidget*>(key);
    ASSERT_NE(widget, nullptr) << key.toStdString();
    QTest::mouseClick(widget, Qt::LeftButton);
  }
  std::optional<QString> stored(QLatin1String key) { return waitForTask(store->read(QString(key))); }

  std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();
  std::shared_ptr<RecordingBadge> badge = std::make_shared<RecordingBadge>();
  std::shared_ptr<NativeWindowController> controller;
  std::shared_ptr<FakeTray> tray;
  std::unique_ptr<ProviderContainer> container;
  std::unique_ptr<QWidget> window;
  DesktopShellHost* host = nullptr;
  int exits = 0;
};

TEST_F(DesktopShellHostTest, WithoutATrayClosingQuitsInsteadOfHidingTheWindowAway) {
  start(false);
  EXPECT_FALSE(tray->isShown());
  attemptClose();
  ASSERT_TRUE(processEventsUntil([&] { return exits == 1; }));
  EXPECT_EQ(notice(), nullptr) << "no notice about a tray that is not there";
  EXPECT_TRUE(controller->quitting());
  // Quitting lets the close through; asking again does not exit twice.
  waitForTask(controller->quit());
  EXPECT_EQ(exits, 1);
}

TEST_F(DesktopShellHostTest, WithTheNoticeOffClosingHidesAndTheTrayBringsTheWindowBack) {
  // Written before the shell starts, so the very first close already finds the notice dismissed.
  waitForTask(store->write(QString(SecureStoreKeys::desktopCloseNoticeDismissed), QStringLiteral("yes")));
  start(true);
  ASSERT_TRUE(tray->isShown());
  EXPECT_EQ(tray->shown->tooltip, QStringLiteral("Talvio"));

  attemptClose();
  ASSERT_TRUE(processEventsUntil([&] { return !window->isVisible(); }));
  EXPECT_EQ(exits, 0);

  // Activating the icon and choosing open in the menu arrive on separate streams, so each is
  // tried: the first on a hidden window, the second on a minimised one.
  tray->activations.add(Signal{});
  ASSERT_TRUE(processEventsUntil([&] { return window->isVisible(); }));

  window->showMinimized();
  QCoreApplication::processEvents();
  tray->actionsOut.add(TrayAction::open);
  // Qt counts a minimised window as visible, so isVisible() alone would already be true before the
  // action did anything.
  ASSERT_TRUE(processEventsUntil([&] { return window->isVisible() && !window->isMinimized(); }));
  EXPECT_EQ(exits, 0);
}

TEST_F(DesktopShellHostTest, KeepRunningWithTheTickStoresItAndHides) {
  start(true);
  attemptClose();
  ASSERT_TRUE(processEventsUntil([&] { return notice() != nullptr; }));
  attemptClose();  // a second attempt while the notice is open is dropped
  EXPECT_EQ(window->findChildren<TlModalRoute*>().size(), 1);

  // The tick by itself stores nothing; the value is written once a button confirms the choice.
  press(QStringLiteral("closeNotice.dontShowAgainRow"));
  press(QStringLiteral("closeNotice.keepRunning"));
  ASSERT_TRUE(processEventsUntil([&] { return !window->isVisible(); }));
  EXPECT_EQ(stored(SecureStoreKeys::desktopCloseNoticeDismissed), QStringLiteral("yes"));
  EXPECT_EQ(exits, 0);

  // Shown again by hand for a second round: now the stored value has to make the close hide the
  // window with no notice in between.
  window->show();
  attemptClose();
  ASSERT_TRUE(processEventsUntil([&] { return !window->isVisible(); }));
  EXPECT_EQ(notice(), nullptr);
}

TEST_F(DesktopShellHostTest, DismissingTheNoticeKeepsTheWindowAndStoresNothing) {
  start(true);
  attemptClose();
  ASSERT_TRUE(processEventsUntil([&] { return notice() != nullptr; }));
  press(QStringLiteral("closeNotice.dontShowAgainRow"));
  // The row is ticked at this point, so an empty store afterwards shows that Escape discards the
  // tick as well.
  QTest::keyClick(notice(), Qt::Key_Escape);
  // Accepts either state, because the route may be closed and still wait for its deletion.
  ASSERT_TRUE(processEventsUntil([&] { return notice() == nullptr || notice()->isClosed(); }));
  QCoreApplication::processEvents();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(stored(SecureStoreKeys::desktopCloseNoticeDismissed), std::nullopt);
  EXPECT_FALSE(host->closeBusy());
}

TEST_F(DesktopShellHostTest, QuitInsteadEndsTheCallWithABoundedWait) {
  // The wait for the call is measured on this fake clock, so the limit is reached by advancing it
  // and the test does not sit through the real time.
  FakeTime time;
  bool asked = false;
  // A hang-up that never completes.
  shellHooks().endCall = [&](ProviderContainer&) -> QCoro::Task<> {
    asked = true;
    co_await QCoro::sleepFor(std::chrono::hours(1));
  };
  start(true, true);
  attemptClose();
  ASSERT_TRUE(processEventsUntil([&] { return notice() != nullptr; }));
  press(QStringLiteral("closeNotice.dontShowAgainRow"));
  press(QStringLiteral("closeNotice.quit"));
  ASSERT_TRUE(processEventsUntil([&] { return asked; }));
  EXPECT_EQ(stored(SecureStoreKeys::desktopCloseNoticeDismissed), QStringLiteral("yes"));
  EXPECT_EQ(exits, 0) << "waits for the call first";
  // The hook still sleeps for an hour, so only the limit running out can lead to the exit.
  time->advance(DesktopShellHost::endCallLimit);
  ASSERT_TRUE(processEventsUntil([&] { return exits == 1; }));
}

TEST_F(DesktopShellHostTest, TrayQuitWithoutCallsQuitsAtOnce) {
  bool asked = false;
  shellHooks().endCall = [&](ProviderContainer&) -> QCoro::Task<> {
    asked = true;
    co_return;
  };
  // The second argument reports calls as unavailable, so the quit has to go through without the
  // hook being asked at all.
  start(true, false);
  tray->actionsOut.add(TrayAction::quit);
  ASSERT_TRUE(processEventsUntil([&] { return exits == 1; }));
  EXPECT_FALSE(asked);
}

TEST_F(DesktopShellHostTest, TheBadgeGetsTheUnreadTotalFromTheStart) {
  start(true);
  // Comparing the whole list checks two things: the badge is set even for a total of zero, and it
  // is set only once.
  EXPECT_EQ(badge->counts, std::vector<int>{0});
}

// The tray and the badge ask the desktop over D-Bus: the first frame goes first.
TEST_F(DesktopShellHostTest, TheTrayAndTheBadgeStartOnceTheWindowHasPaintedItsFirstFrame) {
  // Built by hand because start() shows the window and waits for the tray, and this test has to
  // look at the time before that. The container is still the fixture's, so TearDown disposes of it
  // after this local window is gone.
  QWidget window;
  window.resize(400, 300);
  container = std::make_unique<ProviderContainer>(std::vector<Override>{
      desktopShellPlatformProvider.overrideWithValue(DesktopShellPlatform::linuxDesktop),
      windowControllerProvider.overrideWithValue(std::shared_ptr<WindowController>(
          std::make_shared<NativeWindowController>([] {}, QString()))),
      systemTrayProvider.overrideWithValue(std::shared_ptr<SystemTray>(std::make_shared<FakeTray>(true))),
      appBadgeProvider.overrideWithValue(std::shared_ptr<AppBadge>(badge)),
      trayMenuStateProvider.overrideWithValue(TrayMenuState{})});
  auto* shell = new DesktopShellHost(new QWidget, *container, &window);
  (new QVBoxLayout(&window))->addWidget(shell);
  bool painted = false;
  auto* child = shell->findChild<QWidget*>();
  // The watcher is a child of the widget it watches, so it is deleted along with it.
  child->installEventFilter(new PaintWatch(child, painted));
  // Gives a shell that starts too early the chance to do so while the window is still hidden.
  QCoreApplication::processEvents();
  EXPECT_FALSE(shell->lastTrayMenu().has_value()) << "the tray started before the window was shown";

  window.show();
  ASSERT_TRUE(processEventsUntil([&] { return shell->lastTrayMenu().has_value(); }));
  // Checked right after the menu appears, so a true here means the paint came before it or in the
  // same wait.
  EXPECT_TRUE(painted) << "the tray started before the first frame";
  EXPECT_EQ(badge->counts, std::vector<int>{0});
}

TEST(NoopWindowController, NeverHoldsACloseBackAndCountsAsVisible) {
  NoopWindowController controller;
  int requests = 0;
  auto subscription = controller.closeRequests().listen([&](const Signal&) { ++requests; });
  EXPECT_TRUE(waitForTask(controller.isVisible()));
  EXPECT_EQ(requests, 0);
}

}  // namespace
}  // namespace talvio
