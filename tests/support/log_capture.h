#pragma once

#include "core/diagnostics/developer_log.h"

#include <QList>
#include <QString>

#include <mutex>

namespace talvio {

// Collects every developer log line written while it exists.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  QList<LogRecord> records() const;
  // Lines under `name` at `level` whose message contains `substring`.
  QList<LogRecord> matching(const QString& name, int level, const QString& substring = {}) const;
  bool contains(const QString& name, int level, const QString& substring = {}) const;
  // True when no line's message, error type or stack trace contains `text`
  // (for checking that secrets stay out of the log).
  bool nowhereContains(const QString& text) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  QList<LogRecord> records_;
  int sinkId_;
};

}  // namespace talvio
