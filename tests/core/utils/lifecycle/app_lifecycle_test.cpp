/*
 * Tests how the window system's events become an application lifecycle state. A lifecycle built by
 * fromWindowSystem() follows the top-level window that carries the main window's object name, and
 * combines its visibility with the application state Qt signals. Window changes are awaited by
 * running the event loop, while raised application signals are checked at once. The fixture keeps
 * other windows from being taken for the main one, so it has to be in place before a test makes
 * its own window.
 */
#include "core/utils/lifecycle/app_lifecycle.h"

#include "core/utils/main_window.h"
#include "core/di/di.h"
#include "core/utils/lifecycle/lifecycle_signals.h"
#include "support/event_loop.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using State = AppLifecycleState;

std::unique_ptr<QWidget> newMainWindow() {
  auto window = std::make_unique<QWidget>();
  window->setObjectName(QString::fromLatin1(mainWindowObjectName));
  window->resize(320, 240);
  return window;
}

// Runs the event loop until the state matches or two seconds have passed, and returns whether it
// matched.
bool settlesOn(const AppLifecycle& lifecycle, std::optional<State> expected) {
  return processEventsUntil([&] { return lifecycle.state() == expected; }, std::chrono::seconds(2));
}

// Accepts whichever visible state comes, since a shown window may or may not have the focus. The
// state is tested for a value first, because it is empty until a main window has been shown.
bool settlesVisible(const AppLifecycle& lifecycle) {
  return processEventsUntil([&] { return lifecycle.state() && isVisibleState(*lifecycle.state()); },
                            std::chrono::seconds(2));
}

// Each test brings its own main window. A real one that other tests of the
// suite leave behind (start-up's root view) loses its name meanwhile.
class AppLifecycleFromWindowSystem : public ::testing::Test {
 protected:
  AppLifecycleFromWindowSystem() {
    for (auto* window : QApplication::topLevelWidgets()) {
      if (window->objectName() != QLatin1String(mainWindowObjectName)) continue;
      window->setObjectName(QString());
      // A QPointer turns null when its window is deleted, so the destructor can skip windows that
      // did not outlive the test.
      renamed_.emplace_back(window);
    }
  }
  ~AppLifecycleFromWindowSystem() override {
    for (const auto& window : renamed_) {
      if (window) window->setObjectName(QString::fromLatin1(mainWindowObjectName));
    }
  }

 private:
  std::vector<QPointer<QWidget>> renamed_;
};

// Application state changes come from the platform; the offscreen platform has
// no other windows to lose the focus to, so the test raises Qt's signal itself.
class ApplicationStateSignal {
 public:
  void emitState(Qt::ApplicationState state) { Q_EMIT qApp->applicationStateChanged(state); }
  // Raising the signal does not change what applicationState() returns, so the real state is sent
  // last and listeners are not left with the made-up one.
  ~ApplicationStateSignal() { Q_EMIT qApp->applicationStateChanged(QGuiApplication::applicationState()); }
};

TEST_F(AppLifecycleFromWindowSystem, FollowsTheMainWindowShownHiddenMinimisedAndGone) {
  // Built before the window exists, so the lifecycle has to notice a main window that appears
  // later.
  auto lifecycle = AppLifecycle::fromWindowSystem();
  auto window = newMainWindow();
  EXPECT_EQ(lifecycle->state(), std::nullopt);  // not shown yet

  window->show();
  ASSERT_TRUE(settlesVisible(*lifecycle));
  window->hide();
  EXPECT_TRUE(settlesOn(*lifecycle, State::hidden));
  window->show();
  EXPECT_TRUE(settlesVisible(*lifecycle));
  window->showMinimized();
  EXPECT_TRUE(settlesOn(*lifecycle, State::hidden));
  window->showNormal();
  EXPECT_TRUE(settlesVisible(*lifecycle));

  QWidget other;  // any other top-level window plays no part
  other.show();
  other.hide();
  // Read without waiting, and still visible although the unnamed window was just hidden.
  EXPECT_TRUE(isVisibleState(*lifecycle->state()));

  // No event loop runs between the deletion and the check, so detached has to be reported while
  // the window is being destroyed.
  window.reset();
  EXPECT_EQ(lifecycle->state(), State::detached);
}

TEST_F(AppLifecycleFromWindowSystem, MapsTheApplicationStateWhileTheWindowIsShown) {
  auto window = newMainWindow();
  window->show();
  auto lifecycle = AppLifecycle::fromWindowSystem();  // finds the window already shown
  ASSERT_TRUE(settlesVisible(*lifecycle));

  ApplicationStateSignal application;
  const std::vector<std::pair<Qt::ApplicationState, State>> cases = {{Qt::ApplicationInactive, State::inactive},
                                                                     {Qt::ApplicationActive, State::resumed},
                                                                     {Qt::ApplicationSuspended, State::paused},
                                                                     {Qt::ApplicationHidden, State::hidden}};
  for (const auto& [qt, expected] : cases) {
    // The signal is delivered directly, so the new state can be read on the next line.
    application.emitState(qt);
    EXPECT_EQ(lifecycle->state(), expected) << toString(expected).toStdString();
  }
  // A hidden window is hidden whatever the application's state.
  application.emitState(Qt::ApplicationActive);
  window->hide();
  EXPECT_TRUE(settlesOn(*lifecycle, State::hidden));
  // Neither report may bring the state back to resumed or inactive while the window is hidden.
  application.emitState(Qt::ApplicationActive);
  application.emitState(Qt::ApplicationInactive);
  EXPECT_EQ(lifecycle->state(), State::hidden);
}

TEST_F(AppLifecycleFromWindowSystem, DrivesTheSignalsOfTheContainer) {
  ProviderContainer container;
  auto window = newMainWindow();
  EXPECT_TRUE(container.read(appForegroundProvider));  // unknown yet

  window->show();
  ApplicationStateSignal application;
  // Held as a shared object, so the test waits on the very lifecycle that the container's signals
  // follow.
  const auto lifecycle = container.read(appLifecycleProvider);
  ASSERT_TRUE(settlesVisible(*lifecycle));
  application.emitState(Qt::ApplicationActive);
  EXPECT_TRUE(container.read(appForegroundProvider));

  std::vector<bool> visible;
  // Listening starts once the window is visible, so minimising and restoring must give exactly one
  // false and one true, whichever visible states are passed through on the way.
  auto subscription = container.listen(appVisibleProvider, [&visible](bool value) { visible.push_back(value); });
  window->showMinimized();
  ASSERT_TRUE(settlesOn(*lifecycle, State::hidden));
  EXPECT_FALSE(container.read(appForegroundProvider));
  EXPECT_FALSE(container.read(appLiveProvider));
  EXPECT_FALSE(container.read(appActiveProvider));
  window->showNormal();
  ASSERT_TRUE(settlesVisible(*lifecycle));
  EXPECT_EQ(visible, std::vector<bool>({false, true}));
}

}  // namespace
}  // namespace talvio
