/*
 * Passes errors to a service reporter when one is set, and otherwise holds a bounded number while
 * the state is starting. Calling unavailable() drops what is held and publishes the new state.
 */
#include "core/diagnostics/crash_reporter.h"

namespace talvio {

QString toString(CrashReportingState state) {
  switch (state) {
    case CrashReportingState::starting:
      return QStringLiteral("CrashReportingState.starting");
    case CrashReportingState::unsupported:
      return QStringLiteral("CrashReportingState.unsupported");
  }
  return {};
}

QCoro::Task<> StartingCrashReporter::recordError(std::exception_ptr error, QString stackTrace, QString reason) {
  if (service_) {
    try {
      co_await service_->recordError(error, stackTrace, reason);
    } catch (...) {
      // The service reporter logs its own failures.
    }
    co_return;
  }
  // With 20 errors held, later ones are dropped, so the earliest are kept.
  if (state() == CrashReportingState::starting && held_.size() < heldErrorLimit) {
    held_.push_back({error, stackTrace, reason});
  }
}

void StartingCrashReporter::unavailable(CrashReportingState state) {
  if (this->state() != CrashReportingState::starting) return;
  // Cleared before the state changes, so whoever reacts to the change finds no held errors.
  held_.clear();
  state_.set(state);
}

QCoro::Task<> startCrashReporting(StartingCrashReporter& reporter, const AppConfig&) {
  reporter.unavailable(CrashReportingState::unsupported);
  co_return;
}

namespace {

QCoro::Task<> swallow(QCoro::Task<> task) {
  try {
    co_await std::move(task);
  } catch (...) {
  }
}

}  // namespace

void recordQuietly(CrashReporter& reporter, std::exception_ptr error, const QString& stackTrace,
                   const QString& reason) {
  // This catch covers a reporter that throws before returning its task; swallow() covers failures
  // inside the task.
  try {
    swallow(reporter.recordError(error, stackTrace, reason));
  } catch (...) {
  }
}

}  // namespace talvio
