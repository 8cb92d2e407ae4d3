// The C entry point that the program loads from the app library.
#include "core/config/app_config_error.h"
#include "core/diagnostics/guarded_application.h"
#include "core/diagnostics/termination_signals.h"
#include "core/utils/assets.h"
#include "core/utils/private_files.h"
#include "core/utils/process_memory.h"
#include "bootstrap.h"
#include "main.h"

#include <QScopeGuard>

#include <cstdio>

extern "C" __attribute__((visibility("default"))) int talvio_app_main(int argc, char** argv) {
  // Everything written from here on (store, recordings, staged media) is the user's alone.
  talvio::keepNewFilesPrivate();
  talvio::configureAllocator();
  talvio::ignoreBrokenPipes();
  // Found while no other thread loads a library: the lookup waits for the
  // loader, which the keyring's warm-up holds for milliseconds at a time.
  talvio::assetsDirectory();
  talvio::startReadingFontConfiguration();
  const talvio::LaunchTargets targets = talvio::defaultLaunchTargets();
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  talvio::warmUp(arguments, targets);
  talvio::GuardedApplication application(argc, argv);
  talvio::GuardedApplication::setApplicationName(QStringLiteral("Talvio"));
  talvio::GuardedApplication::setOrganizationName(QStringLiteral("Talvio"));
  talvio::GuardedApplication::setApplicationVersion(QStringLiteral(TALVIO_VERSION));
  // Matches the desktop entry that scripts/install-desktop-entry writes.
  talvio::GuardedApplication::setDesktopFileName(QStringLiteral("talvio"));
  // A logout's SIGTERM quits as Quit does: the store is closed on the way out.
  talvio::quitOnTerminationSignals();
  talvio::startRegisteringBundledFonts();
  // Ends before the application object does, whichever way the launch ends.
  const auto fontsAdded = qScopeGuard([] { talvio::waitForBundledFonts(); });
  try {
    const int code = talvio::main(talvio::GuardedApplication::arguments().mid(1), targets);
    talvio::endRun();
    return code;
  } catch (const talvio::AppConfigError& error) {
    // A misconfigured build never shows a window; it says how to build it instead.
    std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
    return 1;
  }
}
