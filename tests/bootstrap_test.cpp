/*
 * Runs bootstrap() against the process-wide root container and root view. The first test passes
 * defines that must be refused and compares both globals with the pointers saved before the call,
 * so it holds whether or not an earlier start has filled them. The second starts with the compiled
 * defines and reads back the window, the overridden providers and the licence registry; it leaves
 * the container and the view in place.
 */
#include "bootstrap.h"

#include "app/desktop/desktop_platform.h"
#include "core/config/app_config.h"
#include "core/config/config_providers.h"
#include "core/diagnostics/crash_reporter.h"
#include "core/diagnostics/crash_reporter_provider.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/utils/wait_for.h"
#include "core/di/provider_container.h"
#include "l10n/app_localizations.h"
#include "talvio_app.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

TEST(Bootstrap, AMisconfiguredBuildStopsBeforeAnythingIsBuilt) {
  auto defines = compiledBuildDefines();
  defines.backend = QStringLiteral("fake");
  auto* const containerBefore = rootContainer();
  auto* const viewBefore = rootView();
  auto startup = bootstrap(defines);
  // The refusal has to come without suspending: the task is finished before an event loop has run,
  // and it keeps the error until waitForTask rethrows it.
  ASSERT_TRUE(startup.isReady());
  try {
    waitForTask(std::move(startup));
    FAIL() << "expected AppConfigError";
  } catch (const AppConfigError& error) {
    EXPECT_TRUE(error.message().contains(QStringLiteral("no fake backend")));
  }
  EXPECT_EQ(rootContainer(), containerBefore);
  EXPECT_EQ(rootView(), viewBefore);
}

TEST(Bootstrap, ShowsTheRootViewOverTheOneContainerWithItsOverrides) {
  waitForTask(bootstrap());
  // Handles the events already queued, because the icon checked below is not there until after the
  // window is shown.
  QCoreApplication::processEvents();

  ASSERT_NE(rootContainer(), nullptr);
  ASSERT_NE(rootView(), nullptr);
  auto& container = *rootContainer();
  EXPECT_TRUE(rootView()->isVisible());
  EXPECT_EQ(rootView()->windowTitle(), QStringLiteral("Talvio"));
  // The program's icon follows once the window is on screen.
  EXPECT_FALSE(rootView()->windowIcon().pixmap(32).isNull());
  EXPECT_EQ(rootView()->themeMode(), ThemeMode::system);
  // Every page finds the English texts through the root view.
  EXPECT_EQ(AppLocalizations::of(rootView()->page()).appTitle(), QStringLiteral("Talvio"));

  EXPECT_EQ(container.read(appConfigProvider), AppConfig::fromEnvironment());
  // The cast gives null if the container holds another kind of reporter, so the ASSERT must come
  // before state() is called.
  auto reporter = std::dynamic_pointer_cast<StartingCrashReporter>(container.read(crashReporterProvider));
  ASSERT_NE(reporter, nullptr);
  EXPECT_EQ(reporter->state(), CrashReportingState::unsupported);
  EXPECT_EQ(container.read(desktopShellPlatformProvider), DesktopShellPlatform::linuxDesktop);
  EXPECT_TRUE(waitForTask(container.read(windowControllerProvider)->isVisible()));

  const auto licenses = waitForTask(LicenseRegistry::licenses());
  ASSERT_EQ(licenses.size(), 1u);
  EXPECT_EQ(licenses[0].packages, QStringList{QStringLiteral("Figtree")});
  EXPECT_TRUE(licenses[0].text.contains(QStringLiteral("SIL Open Font License")));

  // The handlers stay installed for the whole run; give the test process its own back.
  setUiErrorCallback({});
  setPlatformErrorCallback({});
}

}  // namespace
}  // namespace talvio
