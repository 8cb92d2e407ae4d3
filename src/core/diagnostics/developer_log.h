#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace talvio {

// Levels of the developer log: progress, warnings and errors.
namespace LogLevel {
constexpr int info = 800;
constexpr int warning = 900;
constexpr int severe = 1000;
}  // namespace LogLevel

// Writes one line of the developer log under a dotted name ("talvio.api"). The
// line is the message followed by the type name of `error`, when given; the
// error's own text never reaches the log, since it may carry a payload. Callers
// must not put tokens, header values, stored values or message contents into
// `message`. Safe to call from any thread.
void developerLog(const QString& name, int level, const QString& message, std::exception_ptr error = {},
                  const QString& stackTrace = {});

// The demangled type name of the exception that `error` holds
// ("talvio::AppConfigError"); empty for a null pointer.
QString errorTypeName(std::exception_ptr error);

// An error that carries the code a library answered with. The developer log
// names the code beside the type ("SQLITE_BUSY"): it says what failed without
// any of the failed call's data.
class ErrorWithCode {
 public:
  virtual ~ErrorWithCode() = default;
  virtual QString codeName() const = 0;
};

// The code of `error` when it is an ErrorWithCode; else empty.
QString errorCodeName(std::exception_ptr error);

// One line as the sinks receive it.
struct LogRecord {
  QString name;
  int level = 0;
  QString message;
  // errorTypeName() of the logged error; empty without one.
  QString errorType;
  // errorCodeName() of the logged error; empty without one.
  QString errorCode;
  QString stackTrace;
};

// Sinks see every line, whether or not Qt's logging rules let it through.
// Used by tests (tests/support/log_capture.h). Returns an id for removeLogSink.
int addLogSink(std::function<void(const LogRecord&)> sink);
void removeLogSink(int id);

}  // namespace talvio
