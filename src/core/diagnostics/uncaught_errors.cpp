/*
 * Holds the process-wide callbacks for UI errors and for errors of unawaited tasks, and routes
 * each reported error to the matching one. spawn wraps a task so that what escapes it arrives at
 * reportUncaughtError. Access takes no lock, so the callbacks must be set before another thread
 * reports.
 */
#include "core/diagnostics/uncaught_errors.h"

#include "core/diagnostics/developer_log.h"

namespace talvio {

namespace {

// A local static is created on first use, so it does not depend on the initialisation order of
// other files.
UiErrorCallback& uiCallback() {
  static UiErrorCallback callback;
  return callback;
}

PlatformErrorCallback& platformCallback() {
  static PlatformErrorCallback callback;
  return callback;
}

// Taking the task by value keeps it in this coroutine's frame while it is suspended.
QCoro::Task<> guarded(QCoro::Task<> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    reportUncaughtError(std::current_exception());
  }
}

}  // namespace

void setUiErrorCallback(UiErrorCallback callback) { uiCallback() = std::move(callback); }

void setPlatformErrorCallback(PlatformErrorCallback callback) { platformCallback() = std::move(callback); }

void reportUiError(const UiErrorDetails& details) {
  if (uiCallback()) {
    uiCallback()(details);
    return;
  }
  developerLog(QStringLiteral("talvio"), LogLevel::severe, QStringLiteral("UI error before start-up"),
               details.exception, details.stackTrace);
}

void reportUncaughtError(std::exception_ptr error, const QString& stackTrace) {
  // A callback that returns false has not handled the error, which is then logged here as well.
  if (platformCallback() && platformCallback()(error, stackTrace)) return;
  developerLog(QStringLiteral("talvio"), LogLevel::severe, QStringLiteral("Uncaught async error"), error, stackTrace);
}

void spawn(QCoro::Task<> task) {
  // The wrapper runs eagerly and frees itself when done.
  guarded(std::move(task));
}

}  // namespace talvio
