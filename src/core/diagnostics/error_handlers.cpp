/*
 * Builds the two callbacks that receive errors nobody caught: one for errors thrown while a widget
 * handles an event, one for errors that escape a background task. Each logs the error first and
 * then passes it to the crash reporter through recordQuietly. The closures share ownership of the
 * reporter, which therefore lives as long as a callback holds it.
 */
#include "core/diagnostics/error_handlers.h"

#include "core/diagnostics/crash_reporter.h"
#include "core/diagnostics/developer_log.h"

namespace talvio {

void logError(const QString& message, std::exception_ptr error, const QString& stackTrace) {
  developerLog(QStringLiteral("talvio"), LogLevel::severe, message, error, stackTrace);
}

UiErrorCallback uiErrorHandler(std::shared_ptr<CrashReporter> reporter) {
  return [reporter = std::move(reporter)](const UiErrorDetails& details) {
    const auto label = QString::fromLatin1(uiFrameworkErrorLabel);
    // The log entry is also the console presentation: it reaches stderr through Qt's handler.
    logError(label, details.exception, details.stackTrace);
    // Tested after logging, so a silent error still leaves a log entry.
    if (details.silent) return;
    // With the library "widgets" the reason reads "Qt Widgets error (widgets)".
    const auto reason =
        details.library.isEmpty() ? label : label + QStringLiteral(" (") + details.library + QStringLiteral(")");
    recordQuietly(*reporter, details.exception, details.stackTrace, reason);
  };
}

PlatformErrorCallback platformErrorHandler(std::shared_ptr<CrashReporter> reporter) {
  return [reporter = std::move(reporter)](std::exception_ptr error, const QString& stackTrace) {
    const auto label = QStringLiteral("Uncaught async error");
    logError(label, error, stackTrace);
    recordQuietly(*reporter, error, stackTrace, label);
    // True makes reportUncaughtError return without logging the error a second time.
    return true;
  };
}

}  // namespace talvio
