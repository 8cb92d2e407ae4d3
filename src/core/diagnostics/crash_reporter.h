#pragma once

#include "core/utils/reactive/value_stream.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <memory>
#include <vector>

namespace talvio {

class AppConfig;

enum class CrashReportingState { starting, unsupported };

QString toString(CrashReportingState state);

// Receives the errors that the global error handlers catch.
class CrashReporter {
 public:
  virtual ~CrashReporter() = default;
  // Never fails for its caller.
  virtual QCoro::Task<> recordError(std::exception_ptr error, QString stackTrace, QString reason) = 0;
};

// The reporter of every run: it exists before anyone knows whether a crash
// reporting service is available and holds a bounded number of errors until then.
class StartingCrashReporter final : public CrashReporter {
 public:
  static constexpr int heldErrorLimit = 20;

  struct HeldError {
    std::exception_ptr error;
    QString stackTrace;
    QString reason;
  };

  CrashReportingState state() const { return state_.value(); }
  // Every later change of state().
  Stream<CrashReportingState> stateChanges() const { return state_.changes(); }
  const std::vector<HeldError>& heldErrors() const { return held_; }

  // With a service reporter: passes the error on. Otherwise, while starting,
  // holds it unless heldErrorLimit errors are held already; else drops it.
  QCoro::Task<> recordError(std::exception_ptr error, QString stackTrace, QString reason) override;

  // Only while starting: drops the held errors and enters `state`.
  void unavailable(CrashReportingState state);

 private:
  // The reporter of a crash-reporting service client, which would send
  // RedactedError values (core/diagnostics/redaction.h). This platform has no
  // such client, so nothing attaches one and errors stay on the device.
  std::shared_ptr<CrashReporter> service_;
  ValueStream<CrashReportingState> state_{CrashReportingState::starting};
  std::vector<HeldError> held_;
};

// A reporter that drops everything.
class NoopCrashReporter final : public CrashReporter {
 public:
  CrashReportingState state() const { return CrashReportingState::unsupported; }
  QCoro::Task<> recordError(std::exception_ptr, QString, QString) override { co_return; }
};

// Starts the platform's crash reporting. This platform has no service client,
// so the reporter becomes unsupported at once.
QCoro::Task<> startCrashReporting(StartingCrashReporter& reporter, const AppConfig& configuration);

// Records an error and ignores every failure of doing so.
void recordQuietly(CrashReporter& reporter, std::exception_ptr error, const QString& stackTrace, const QString& reason);

}  // namespace talvio
