#include "bootstrap.h"

#include "app/desktop/desktop_platform.h"
#include "core/config/config_providers.h"
#include "core/config/installation_check.h"
#include "core/db/query_executor.h"
#include "core/diagnostics/crash_reporter.h"
#include "core/diagnostics/crash_reporter_provider.h"
#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/error_handlers.h"
#include "core/di/provider_container.h"
#include "core/security/secure_store_provider.h"
#include "core/theme/desktop_appearance.h"
#include "core/theme/talvio_style.h"
#include "core/theme/theme_mode_setting.h"
#include "core/utils/assets.h"
#include "core/utils/media/media_engine.h"
#include "core/utils/wait_at_most.h"
#include "core/utils/wait_for.h"
#include "features/media/data/picked_copies.h"
#include "talvio_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>

namespace talvio {

namespace {

// Both live until the process ends.
std::unique_ptr<ProviderContainer>& rootContainerSlot() {
  static std::unique_ptr<ProviderContainer> container;
  return container;
}

std::unique_ptr<TalvioApp>& rootViewSlot() {
  static std::unique_ptr<TalvioApp> view;
  return view;
}

void initialiseUiToolkit() {
  if (!QApplication::instance()) throw std::logic_error("start-up needs the application object");
  registerBundledFonts();
  installTalvioLook(*qApp);
  DesktopAppearance::instance().connectToPortal();
}

// Wall-clock marks of the steps before the first window: start-up mostly
// waits (libraries, D-Bus, the keyring), which instruction counts miss.
class StartupSteps {
 public:
  StartupSteps() { clock_.start(); }
  void mark(const char* step) {
    const qint64 now = clock_.elapsed();
    line_ += QStringLiteral("%1%2 %3 ms").arg(line_.isEmpty() ? QString() : QStringLiteral(", "),
                                               QLatin1String(step)).arg(now - last_);
    last_ = now;
  }
  void report() const {
    developerLog(QStringLiteral("talvio.startup"), LogLevel::info,
                 QStringLiteral("first window after %1 ms: %2").arg(clock_.elapsed()).arg(line_));
  }

 private:
  QElapsedTimer clock_;
  qint64 last_ = 0;
  QString line_;
};

}  // namespace

ProviderContainer* rootContainer() { return rootContainerSlot().get(); }

TalvioApp* rootView() { return rootViewSlot().get(); }

void releaseRoot() {
  rootViewSlot().reset();
  rootContainerSlot().reset();
}

void endRun(std::chrono::milliseconds limit) {
  releaseRoot();
  try {
    waitForTask(QueryExecutor::waitForAllCloses(), limit);
  } catch (...) {
    developerLog(QStringLiteral("talvio"), LogLevel::warning, QStringLiteral("a store did not close in time: "),
                 std::current_exception());
  }
}

QCoro::Task<std::vector<LicenseEntry>> figtreeLicence() {
  QFile file(assetPath(QStringLiteral("assets/fonts/figtree/OFL.txt")));
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    throw std::runtime_error("the Figtree licence asset is missing");
  }
  co_return std::vector<LicenseEntry>{{{QStringLiteral("Figtree")}, QString::fromUtf8(file.readAll())}};
}

QCoro::Task<> bootstrap() { return bootstrap(compiledBuildDefines()); }

QCoro::Task<> bootstrap(BuildDefines defines) {
  StartupSteps steps;
  // 1. A misconfigured build stops here, before any handler exists.
  const auto configuration = AppConfig::resolve(defines);

  // 2-3. The reporter exists before anything else can fail.
  auto reporter = std::make_shared<StartingCrashReporter>();
  setUiErrorCallback(uiErrorHandler(reporter));
  setPlatformErrorCallback(platformErrorHandler(reporter));

  // 8-9. The one container of the run.
  std::vector<Override> overrides;
  overrides.push_back(appConfigProvider.overrideWithValue(configuration));
  overrides.push_back(crashReporterProvider.overrideWithValue(std::shared_ptr<CrashReporter>(reporter)));
  for (auto& override : desktopPlatformOverrides()) overrides.push_back(std::move(override));
  releaseRoot();
  rootContainerSlot() = std::make_unique<ProviderContainer>(std::move(overrides));
  auto& container = *rootContainerSlot();

  // 11. The first view waits for the stored theme at most this long; a later
  // restore still applies its theme. Asked before the toolkit's set-up: the
  // keyring answers over D-Bus while the fonts register and the view is built.
  auto themeSetting = container.read(themeModeProvider.notifier());
  auto restoringTheme = waitAtMost(themeSetting->restore(), themeRestoreLimit);
  steps.mark("keyring asked");

  // 4-7.
  initialiseUiToolkit();
  steps.mark("toolkit");
  spawn(startCrashReporting(*reporter, configuration));
  LicenseRegistry::addLicense(&figtreeLicence);
  initialiseMediaEngine();
  // Copies of picked files belong to the run that picked them.
  wipePickedCopies();
  steps.mark("services");

  // 10.
  co_await checkInstallation(container, configuration);
  steps.mark("installation");

  // 12. Built while the keyring answers, shown once the theme is in place: the
  // view follows the theme and repaints nothing while it is hidden. A keyring
  // that asks the user to unlock or create it shows the view at once, so the
  // user sees why the app waits and the prompt can open over its window.
  rootViewSlot() = std::make_unique<TalvioApp>(container);
  steps.mark("view");
  QPointer<TalvioApp> view = rootViewSlot().get();
  const Subscription prompted = container.read(secureStoreProvider)->state().watch().listen(
      [view](const SecureStoreState& state) {
        if (state == SecureStoreState::waitingForUser && view) view->show();
      });
  co_await std::move(restoringTheme);
  steps.mark("theme");
  rootViewSlot()->show();
  steps.mark("show");
  steps.report();
}

}  // namespace talvio
