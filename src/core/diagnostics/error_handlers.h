#pragma once

#include "core/diagnostics/uncaught_errors.h"

#include <memory>

namespace talvio {

class CrashReporter;

// The label of errors caught while the toolkit dispatched an event.
inline constexpr const char* uiFrameworkErrorLabel = "Qt Widgets error";

// The handler for errors that a widget throws while handling an event.
UiErrorCallback uiErrorHandler(std::shared_ptr<CrashReporter> reporter);

// The handler for errors that escape a task nobody awaits; it reports them
// handled, so the process keeps running.
PlatformErrorCallback platformErrorHandler(std::shared_ptr<CrashReporter> reporter);

// Writes one entry to the developer log under "talvio" at level 1000.
void logError(const QString& message, std::exception_ptr error = {}, const QString& stackTrace = {});

}  // namespace talvio
