#pragma once

#include "core/config/build_defines.h"
#include "core/utils/licenses/license_registry.h"

#include <QCoroTask>

#include <chrono>

namespace talvio {

class ProviderContainer;
class TalvioApp;

// How long start-up waits for the stored theme before showing the first view.
inline constexpr std::chrono::milliseconds themeRestoreLimit{2000};

// The start-up sequence of the main window. A misconfigured build throws
// AppConfigError before anything else happens; the task completes once the
// root view is shown.
QCoro::Task<> bootstrap();
QCoro::Task<> bootstrap(BuildDefines defines);

// The one container of the run and the root view, once start-up made them.
ProviderContainer* rootContainer();
TalvioApp* rootView();

// Destroys the root view, then the container. Called once the event loop has
// ended, while the application object still exists.
void releaseRoot();

// The end of a run, however the event loop ended (Quit, or a termination
// signal): releaseRoot(), then waits until every store it held has closed,
// for `limit` at most, so that nothing is left open when the process exits.
void endRun(std::chrono::milliseconds limit = std::chrono::seconds(10));

// The licence of the bundled Figtree font, read from its asset.
QCoro::Task<std::vector<LicenseEntry>> figtreeLicence();

}  // namespace talvio
