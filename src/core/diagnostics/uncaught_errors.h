#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>

namespace talvio {

// An error that a widget threw while the toolkit dispatched an event to it.
struct UiErrorDetails {
  std::exception_ptr exception;
  QString stackTrace;
  // The part of the toolkit that caught it ("widgets" for event dispatch).
  QString library;
  // A silent error is logged but not recorded for a crash report.
  bool silent = false;
};

using UiErrorCallback = std::function<void(const UiErrorDetails&)>;
// Returns true when the error is handled, which keeps the process running.
using PlatformErrorCallback = std::function<bool(std::exception_ptr, const QString& stackTrace)>;

// The process-wide callbacks; start-up installs them once.
void setUiErrorCallback(UiErrorCallback callback);
void setPlatformErrorCallback(PlatformErrorCallback callback);

// Routes an error to the installed callback. Without one, the error is logged.
void reportUiError(const UiErrorDetails& details);
void reportUncaughtError(std::exception_ptr error, const QString& stackTrace = {});

// Starts a task nobody awaits. An error that escapes it reaches the platform
// error callback instead of vanishing with the task.
void spawn(QCoro::Task<> task);

}  // namespace talvio
