#include "main.h"

#include "bootstrap.h"
#include "core/config/app_config_error.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/utils/wait_for.h"
#include "features/calls/application/call_window_launch.h"

#include "app/desktop/data_folder_lock.h"
#include "app/desktop/desktop_platform.h"
#include "app/desktop/single_instance.h"
#include "app/desktop/window_controller.h"
#include "core/di/provider_container.h"
#include "core/security/plugin_secure_store.h"
#include "core/diagnostics/developer_log.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QMessageBox>
#include <QStandardPaths>

#include <cstdio>

namespace talvio {

namespace {

std::unique_ptr<DataFolderLock>& heldDataFolder() {
  static std::unique_ptr<DataFolderLock> lock;
  return lock;
}

}  // namespace

void tellRunningInstanceDoesNotAnswer() {
  const AppLocalizations& texts = AppLocalizations::english();
  std::fprintf(stderr, "talvio: %s\n", qPrintable(texts.instanceNotAnswering()));
  // Started from a desktop launcher, nobody reads the console.
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return;
  QMessageBox box(QMessageBox::Warning, texts.appTitle(), texts.instanceNotAnsweringTitle(), QMessageBox::Ok);
  box.setInformativeText(texts.instanceNotAnswering());
  box.exec();
}

LaunchTargets defaultLaunchTargets() {
  // The call window is not carried: features/calls/call_windows/ builds it apart.
  LaunchTargets targets{{}, [] { return bootstrap(); }};
  // The first window waits for the stored theme, and so for the keyring's
  // client: it loads beside the toolkit's start and the instance check. A
  // start that hands over ends once the library in hand is loaded.
  targets.warmUp = [] { PluginSecureStore::startOpeningKeyring(); };
  targets.separateCallWindows = separateCallWindowsEnabled;
  targets.singleInstance = [] {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return std::make_unique<SingleInstance>(SingleInstance::keyForDataFolder(data), QDBusConnection::sessionBus(),
                                            SingleInstance::lockFileOf(data));
  };
  targets.notAnswering = [] { tellRunningInstanceDoesNotAnswer(); };
  targets.activate = [](const Activation& activation) {
    // Still starting: the window shows itself once ready.
    ProviderContainer* container = rootContainer();
    if (!container) return;
    const std::shared_ptr<WindowController> window = container->read(windowControllerProvider);
    raiseMainWindowFor(activation, *window);
  };
  return targets;
}

QStringList acceptedLaunchArguments(const QStringList&) { return {}; }

void raiseMainWindowFor(const Activation& activation, WindowController& window) {
  const qsizetype refused = activation.arguments.size() - acceptedLaunchArguments(activation.arguments).size();
  if (refused > 0) {
    developerLog(
        QStringLiteral("talvio.desktop"), LogLevel::info,
        QStringLiteral("a later start handed over %1 argument(s); none is an option of this program").arg(refused));
  }
  // The platform reads the token when the window next asks to be activated.
  if (!activation.tokenKind.isEmpty()) qputenv(activation.tokenKind.toLatin1(), activation.activationToken.toLatin1());
  spawn(window.showAndFocus());
}

void warmUp(const QStringList& arguments, const LaunchTargets& targets) {
  if (targets.warmUp && !isCallWindowLaunch(arguments)) targets.warmUp();
}

int main(const QStringList& arguments, const LaunchTargets& targets) {
  if (isCallWindowLaunch(arguments)) {
    if (targets.separateCallWindows && targets.runCallWindow) return targets.runCallWindow();
    // A launch word from outside never opens a window the build keeps off.
    std::fputs("talvio: separate call windows are switched off in this build\n", stderr);
    return 1;
  }

  std::unique_ptr<SingleInstance> instance;
  if (targets.singleInstance) {
    instance = targets.singleInstance();
    switch (instance->start(activationOfThisStart(arguments))) {
      case SingleInstance::Role::handedOver:
        return 0;
      case SingleInstance::Role::notAnswering:
        if (targets.notAnswering) targets.notAnswering();
        return 1;
      case SingleInstance::Role::first:
        break;
    }
    // The store closes after the event loop ends: the folder stays held until the process does.
    heldDataFolder() = instance->takeLock();
    if (targets.activate) instance->setActivationHandler(targets.activate);
  }
  if (const qsizetype unknown = arguments.size() - acceptedLaunchArguments(arguments).size(); unknown > 0) {
    std::fprintf(stderr, "talvio: ignoring %d argument(s): this program takes no options\n", int(unknown));
  }

  auto startup = targets.bootstrap();
  if (startup.isReady()) {
    // It finished or failed without waiting. A misconfigured build ends the
    // launch; any later error is handled like every other uncaught error.
    try {
      waitForTask(std::move(startup));
    } catch (const AppConfigError&) {
      throw;
    } catch (...) {
      reportUncaughtError(std::current_exception());
    }
  } else {
    spawn(std::move(startup));
  }
  return QApplication::exec();
}

}  // namespace talvio
