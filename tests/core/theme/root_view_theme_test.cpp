/*
 * Builds the whole application view over an in-memory secure store and checks which theme its
 * scope picks. The desktop scheme and the user's mode are changed in turn, and the scope's target
 * must follow the desktop in system mode and the user's choice otherwise. The target changes at
 * once, while the current theme catches up when the animation ends.
 */
#include "core/di/provider_container.h"
#include "core/security/secure_store_provider.h"
#include "core/theme/desktop_appearance.h"
#include "core/theme/theme_mode_setting.h"
#include "core/theme/theme_scope.h"
#include "support/event_loop.h"
#include "support/in_memory_secure_store.h"
#include "support/ui_kit.h"
#include "talvio_app.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

TEST(RootViewThemeTest, FollowsTheModeAndTheDesktopScheme) {
  ensureUiKit();
  auto& appearance = DesktopAppearance::instance();
  appearance.setPortalColorScheme(Brightness::light);
  std::vector<Override> overrides;
  overrides.push_back(
      secureStoreProvider.overrideWithValue(std::shared_ptr<SecureStore>(std::make_shared<InMemorySecureStore>())));
  ProviderContainer container(std::move(overrides));
  TalvioApp view(container);
  auto* scope = ThemeScope::of(view.page());
  ASSERT_NE(scope, nullptr);
  EXPECT_EQ(scope->current(), talvioLightTheme());

  // System mode follows the desktop.
  appearance.setPortalColorScheme(Brightness::dark);
  EXPECT_EQ(scope->target(), talvioDarkTheme());

  view.show();
  // The desktop is still dark here, so a light target proves that the chosen mode wins over it.
  container.read(themeModeProvider.notifier())->select(ThemeMode::light);
  EXPECT_EQ(scope->target(), talvioLightTheme());
  // Shown, the switch animates over 200 ms.
  EXPECT_TRUE(scope->switching());
  // The window palette is checked only after the switch has finished, when the current theme has
  // reached the target.
  ASSERT_TRUE(processEventsUntil([&] { return !scope->switching(); }));
  EXPECT_EQ(scope->current(), talvioLightTheme());
  EXPECT_EQ(view.palette().color(QPalette::Window), talvioLightColors().bg);

  // A fixed mode ignores the desktop.
  appearance.setPortalColorScheme(Brightness::light);
  container.read(themeModeProvider.notifier())->select(ThemeMode::dark);
  // With the desktop light and then without a preference, a theme that still followed it would
  // leave dark. Clearing the value also resets the shared instance for later tests.
  appearance.setPortalColorScheme(std::nullopt);
  EXPECT_EQ(scope->target(), talvioDarkTheme());
}

}  // namespace
}  // namespace talvio
