/*
 * Checks how widgets find their theme, how a theme switch runs, and how the desktop's preferences
 * feed in. A scope installed on a widget serves that widget and its descendants, and the nearest
 * scope wins. Switching runs over several event loop turns, announcing colours on the way. The
 * last two tests change the process-wide DesktopAppearance, so they have to leave it as later
 * tests expect it.
 */
#include "core/theme/desktop_appearance.h"
#include "core/theme/talvio_motion.h"
#include "core/theme/talvio_theme.h"
#include "core/theme/theme_scope.h"
#include "support/event_loop.h"
#include "support/ui_kit.h"

#include <QElapsedTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class ThemeScopeTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureUiKit(); }
};

TEST_F(ThemeScopeTest, WithoutAScopeControlsReadTheLightTokens) {
  QWidget darkWindow;
  // A dark window exists alongside, to show that a widget without a scope falls back to light and
  // does not pick up another window's theme.
  ThemeScope::install(&darkWindow, talvioDarkTheme());
  QWidget orphan;
  EXPECT_EQ(TalvioColorsContext::colors(&orphan), talvioLightColors());
  EXPECT_EQ(TalvioColorsContext::shadows(&orphan), talvioLightShadows());
  EXPECT_EQ(TalvioColorsContext::brightness(&orphan), Brightness::light);
  // Created after the scope was installed: the lookup goes through the parent, so later children
  // are covered too.
  auto* child = new QWidget(&darkWindow);
  EXPECT_EQ(TalvioColorsContext::colors(child), talvioDarkColors());
  EXPECT_EQ(TalvioColorsContext::shadows(child), talvioDarkShadows());
}

TEST_F(ThemeScopeTest, ANestedScopeWins) {
  QWidget window;
  ThemeScope::install(&window, talvioLightTheme());
  auto* viewer = new QWidget(&window);
  ThemeScope::install(viewer, talvioDarkTheme());
  auto* inside = new QWidget(viewer);
  EXPECT_EQ(TalvioColorsContext::colors(inside), talvioDarkColors());
  EXPECT_EQ(TalvioColorsContext::colors(&window), talvioLightColors());
  // The scope also reaches the ordinary Qt palette, which stock widgets draw with.
  EXPECT_EQ(inside->palette().color(QPalette::Window), talvioDarkColors().bg);
}

TEST_F(ThemeScopeTest, SwitchPassesThroughIntermediateColours) {
  QWidget window;
  auto* scope = ThemeScope::install(&window, talvioLightTheme());
  std::vector<QColor> seen;
  // Records the background at every announced step, which is the only way to see the colours
  // between the two themes.
  QObject::connect(scope, &ThemeScope::changed, [&] { seen.push_back(scope->current().colors.bg); });
  scope->setTheme(talvioDarkTheme());
  EXPECT_TRUE(scope->switching());
  // target() already names the theme being switched to, while current() gets there only when the
  // switch ends.
  EXPECT_EQ(scope->target().brightness, Brightness::dark);
  ASSERT_TRUE(processEventsUntil([&] { return !scope->switching(); }, std::chrono::seconds(2)));
  EXPECT_EQ(scope->current(), talvioDarkTheme());
  EXPECT_EQ(window.palette().color(QPalette::Window), talvioDarkColors().bg);
  // A colour equal to neither end proves a blend. A switch that jumped would have announced only
  // the final one.
  const bool intermediate = std::any_of(seen.begin(), seen.end(), [](const QColor& c) {
    return c != talvioLightColors().bg && c != talvioDarkColors().bg;
  });
  EXPECT_TRUE(intermediate);

  // Passing false skips the transition: the theme is in place on return, without a turn of the
  // event loop.
  scope->setTheme(talvioLightTheme(), false);
  EXPECT_FALSE(scope->switching());
  EXPECT_EQ(scope->current(), talvioLightTheme());
}

TEST_F(ThemeScopeTest, ThemesAreBuiltFromTheirBrightness) {
  EXPECT_EQ(buildTalvioTheme(Brightness::dark).colors, talvioDarkColors());
  EXPECT_EQ(buildTalvioTheme(Brightness::light).shadows, talvioLightShadows());
  // Comparing addresses shows that the theme is one shared object, not built anew on each call.
  EXPECT_EQ(&talvioDarkTheme(), &talvioDarkTheme());
  EXPECT_EQ(talvioDarkTheme().shadowColor(), talvioDarkShadows().large[0].color);
  const auto palette = talvioLightTheme().palette();
  EXPECT_EQ(palette.color(QPalette::Base), talvioLightColors().surface);
  EXPECT_EQ(palette.color(QPalette::Text), talvioLightColors().ink);
  // QColor keeps alpha as an integer, so 0.3 comes back only approximately.
  EXPECT_NEAR(palette.color(QPalette::Highlight).alphaF(), 0.3, 0.01);
  EXPECT_EQ(talvioLightTheme().textTheme().bodyMedium.color, talvioLightColors().ink);
  EXPECT_EQ(talvioDarkTheme().brandTextTheme().bodyMedium.color, talvioDarkColors().onBrand);
}

TEST_F(ThemeScopeTest, MotionFollowsThePlatform) {
  auto& appearance = DesktopAppearance::instance();
  appearance.setAnimationsDisabled(false);
  appearance.setReducedMotion(false);
  EXPECT_TRUE(TalvioMotion::loopsAllowed());
  appearance.setAnimationsDisabled(true);
  EXPECT_TRUE(TalvioMotion::reduced());
  // Cleared before the other flag is set, to show that each one alone is enough to stop loops.
  appearance.setAnimationsDisabled(false);
  appearance.setReducedMotion(true);
  EXPECT_FALSE(TalvioMotion::loopsAllowed());
  appearance.setReducedMotion(false);
}

TEST_F(ThemeScopeTest, PortalSchemeWinsOverThePaletteGuess) {
  auto& appearance = DesktopAppearance::instance();
  int changes = 0;
  // The lambda refers to a local counter while the appearance object outlives the test, so the
  // connection has to be cut at the end.
  auto connection = QObject::connect(&appearance, &DesktopAppearance::changed, [&] { ++changes; });
  appearance.setPortalColorScheme(Brightness::dark);
  EXPECT_EQ(appearance.colorScheme(), Brightness::dark);
  appearance.setPortalColorScheme(Brightness::light);
  EXPECT_EQ(appearance.colorScheme(), Brightness::light);
  appearance.setPortalColorScheme(std::nullopt);
  // The offscreen platform's palette is light.
  EXPECT_EQ(appearance.colorScheme(), Brightness::light);
  // One change for each call: to dark, to light, and back to no portal value. The last one counts
  // even though the scheme stays light.
  EXPECT_EQ(changes, 3);
  // Without a settings portal on the bus nothing changes.
  appearance.connectToPortal();
  // The condition is never met, so this processes events for the full 300 ms and gives a late
  // answer time to arrive.
  processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(appearance.colorScheme(), Brightness::light);
  QObject::disconnect(connection);
}

}  // namespace
}  // namespace talvio
