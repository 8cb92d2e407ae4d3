// The theme page: a choice applies at once, is stored, and comes back on the next start.

#include "core/di/di.h"
#include "core/security/secure_store_keys.h"
#include "core/security/secure_store_provider.h"
#include "core/theme/theme_mode_setting.h"
#include "core/utils/wait_for.h"
#include "core/widgets/tl_list_row.h"
#include "features/settings/presentation/theme_settings_screen.h"
#include "l10n/app_localizations.h"
#include "support/event_loop.h"
#include "support/in_memory_secure_store.h"
#include "support/ui_kit.h"

#include <QTest>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// The store is passed in so that two containers can share it, as two starts of the app share what
// was saved.
std::unique_ptr<ProviderContainer> containerOver(std::shared_ptr<InMemorySecureStore> store) {
  std::vector<Override> overrides;
  overrides.push_back(secureStoreProvider.overrideWithValue(std::shared_ptr<SecureStore>(std::move(store))));
  return std::make_unique<ProviderContainer>(std::move(overrides));
}

// Finds a row by its object name and gives null when there is none.
TlListRow* option(QWidget& screen, const char* key) { return screen.findChild<TlListRow*>(QLatin1String(key)); }

TEST(ThemeSettingsScreen, AChoiceAppliesAtOnceIsStoredAndRestoredOnTheNextStart) {
  ensureUiKit();
  auto store = std::make_shared<InMemorySecureStore>();
  {
    // The block ends the first run, so the second one below has only the store in common with it.
    auto container = containerOver(store);
    ThemeSettingsScreen screen(*container, nullptr);
    screen.resize(900, 600);
    screen.show();
    ASSERT_NE(option(screen, "theme.option.system"), nullptr);
    EXPECT_EQ(option(screen, "theme.option.system")->params().selected, true);
    EXPECT_EQ(option(screen, "theme.option.system")->params().subtitle, QStringLiteral("Follows this computer"));

    QTest::mouseClick(option(screen, "theme.option.dark"), Qt::LeftButton);
    // Read straight after the click, without running the event loop: the mode itself changes
    // synchronously.
    EXPECT_EQ(container->read(themeModeProvider), ThemeMode::dark);
    // The row's mark may follow later, so events are processed until the new selection shows.
    ASSERT_TRUE(processEventsUntil([&] { return option(screen, "theme.option.dark")->params().selected == true; }));
    EXPECT_EQ(option(screen, "theme.option.system")->params().selected, false);
    // Saving is asynchronous too. The block must not end before the value is in the store, or the
    // next start could find nothing.
    ASSERT_TRUE(processEventsUntil(
        [&] { return waitForTask(store->read(QString(SecureStoreKeys::theme))) == QStringLiteral("dark"); }));
    container->dispose();
  }
  // The next start.
  auto next = containerOver(store);
  // A new container does not load the saved mode until it is told to; restore reads it, and the
  // mode is checked after it has finished.
  waitForTask(next->read(themeModeProvider.notifier())->restore());
  EXPECT_EQ(next->read(themeModeProvider), ThemeMode::dark);
  next->dispose();
}

TEST(ThemeSettingsScreen, LabelsNameEachMode) {
  // Uses the English texts explicitly, so the result does not depend on the machine's language.
  const AppLocalizations& texts = AppLocalizations::english();
  EXPECT_EQ(themeModeLabel(texts, ThemeMode::system), QStringLiteral("System"));
  EXPECT_EQ(themeModeLabel(texts, ThemeMode::light), QStringLiteral("Light"));
  EXPECT_EQ(themeModeLabel(texts, ThemeMode::dark), QStringLiteral("Dark"));
}

}  // namespace
}  // namespace talvio
