/*
 * Registers a log sink that appends each record to a list under a mutex, and answers queries from
 * copies of that list.
 */
#include "support/log_capture.h"

namespace talvio {

// sinkId_ is the last member, so the mutex and the list exist before the sink can be called.
LogCapture::LogCapture()
    : sinkId_(addLogSink([this](const LogRecord& record) {
        std::lock_guard lock(mutex_);
        records_.append(record);
      })) {}

LogCapture::~LogCapture() { removeLogSink(sinkId_); }

QList<LogRecord> LogCapture::records() const {
  std::lock_guard lock(mutex_);
  // The copy is made under the lock, so the searches below walk it without blocking threads that
  // log.
  return records_;
}

QList<LogRecord> LogCapture::matching(const QString& name, int level, const QString& substring) const {
  QList<LogRecord> result;
  for (const LogRecord& record : records()) {
    if (record.name == name && record.level == level && record.message.contains(substring)) {
      result.append(record);
    }
  }
  return result;
}

bool LogCapture::contains(const QString& name, int level, const QString& substring) const {
  return !matching(name, level, substring).isEmpty();
}

bool LogCapture::nowhereContains(const QString& text) const {
  for (const LogRecord& record : records()) {
    if (record.message.contains(text) || record.errorType.contains(text) || record.stackTrace.contains(text)) {
      return false;
    }
  }
  return true;
}

void LogCapture::clear() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

}  // namespace talvio
