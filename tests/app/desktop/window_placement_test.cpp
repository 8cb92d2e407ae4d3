/*
 * Checks where the main window opens when no geometry was kept: the placement is first computed
 * from plain rectangles, then a real window must end up at the result for the primary screen.
 */
#include "app/desktop/window_controller.h"
#include "core/utils/main_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

TEST(FirstMainWindowPlacement, CentresInTheWorkAreaWithinItsLimits) {
  struct Case {
    const char* name;
    std::optional<QRect> workArea;
    QRect expected;
  };
  // In the first case the 1280 x 800 window is centred at x = (1920 - 1280) / 2 = 320 and y =
  // (1040 - 800) / 2 = 120. The 840 x 600 floor wins over a smaller area.
  const std::vector<Case> cases = {
      {"a large work area", QRect(0, 0, 1920, 1040), QRect(320, 120, 1280, 800)},
      // 1920 x 1040 physical pixels at 150 %.
      {"a scaled work area", QRect(0, 0, 1280, 693), QRect(0, 0, 1280, 693)},
      {"smaller than the floor", QRect(0, 0, 800, 560), QRect(0, 0, 840, 600)},
      {"beside a panel", QRect(48, 0, 1024, 728), QRect(48, 0, 1024, 728)},
      {"no work area", std::nullopt, QRect(10, 10, 1280, 800)},
      {"an empty work area", QRect(), QRect(10, 10, 1280, 800)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(firstMainWindowPlacement(c.workArea), c.expected);
  }
}

// Without a kept geometry the main window opens at its first placement.
TEST(FirstMainWindowPlacement, TheWindowTakesItWithoutAKeptGeometry) {
  QWidget window;
  // Named before the controller is made, since isReady() is checked right after with no event loop
  // turn between.
  window.setObjectName(QString::fromLatin1(mainWindowObjectName));
  NativeWindowController controller([] {}, QString());
  ASSERT_TRUE(controller.isReady());
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(window.geometry(), firstMainWindowPlacement(screen->availableGeometry()));
}

}  // namespace
}  // namespace talvio
