#pragma once

#include "core/di/provider.h"

#include <memory>

namespace talvio {

class CrashReporter;

// The crash reporter of the run: start-up installs its starting reporter here;
// without that override it is a reporter that drops everything.
extern const Provider<std::shared_ptr<CrashReporter>> crashReporterProvider;

}  // namespace talvio
