/*
 * Supplies a non-null reporter that drops errors, so readers need no null check even without an
 * override.
 */
#include "core/diagnostics/crash_reporter_provider.h"

#include "core/diagnostics/crash_reporter.h"

namespace talvio {

const Provider<std::shared_ptr<CrashReporter>> crashReporterProvider{
    QStringLiteral("crashReporterProvider"),
    [](Ref&) -> std::shared_ptr<CrashReporter> { return std::make_shared<NoopCrashReporter>(); }};

}  // namespace talvio
