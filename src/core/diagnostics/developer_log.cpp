/*
 * Turns each log call into a record, prints it through a Qt logging category and then hands the
 * record to the registered sinks. The error's type and code are found by rethrowing the exception
 * pointer, and its own text is never read. The category cache and the sink list are shared by all
 * threads, each under its own mutex.
 */
#include "core/diagnostics/developer_log.h"

#include <QByteArray>
#include <QDebug>
#include <QLoggingCategory>

#include <cstdlib>
#include <cxxabi.h>
#include <map>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace talvio {

namespace {

// QLoggingCategory keeps the pointer to its name, so the name lives beside it
// and every category lives until the process ends.
struct CachedCategory {
  explicit CachedCategory(const QString& name) : utf8(name.toUtf8()), category(utf8.constData()) {}
  // Must stay declared before the category: members are initialised in declaration order, and the
  // category takes a pointer into these bytes.
  QByteArray utf8;
  QLoggingCategory category;
};

// The reference stays valid after the lock is released, because entries are never erased and each
// category sits in its own heap allocation.
const QLoggingCategory& categoryFor(const QString& name) {
  static std::mutex mutex;
  static std::map<QString, std::unique_ptr<CachedCategory>> categories;
  std::lock_guard lock(mutex);
  auto& slot = categories[name];
  if (!slot) slot = std::make_unique<CachedCategory>(name);
  return slot->category;
}

struct Sinks {
  // Recursive: a sink may itself log or remove itself on the same thread.
  std::recursive_mutex mutex;
  int nextId = 1;
  std::vector<std::pair<int, std::function<void(const LogRecord&)>>> entries;
};

Sinks& sinks() {
  static Sinks instance;
  return instance;
}

QString demangle(const char* mangled) {
  if (!mangled) return {};
  int status = 0;
  char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  QString result = QString::fromUtf8(status == 0 && readable ? readable : mangled);
  // The demangler allocates its result with malloc, so it is freed here once copied; on failure
  // the pointer is null, which free() accepts.
  std::free(readable);
  return result;
}

}  // namespace

QString errorTypeName(std::exception_ptr error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    // The dynamic type, not the type of the catch clause.
    return demangle(typeid(e).name());
  } catch (...) {
    // A thrown value such as an int has no std::exception base to query, so the C++ runtime is
    // asked for the type being handled.
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type ? demangle(type->name()) : QString();
  }
}

QString errorCodeName(std::exception_ptr error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const ErrorWithCode& coded) {
    return coded.codeName();
  } catch (...) {
    return {};
  }
}

void developerLog(const QString& name, int level, const QString& message, std::exception_ptr error,
                  const QString& stackTrace) {
  LogRecord record{name, level, message, errorTypeName(error), errorCodeName(error), stackTrace};

  QString line = message;
  // Message "open failed" with type "DbError" and code "SQLITE_BUSY" gives "open failed (DbError,
  // SQLITE_BUSY)"; without a code the comma goes too.
  if (!record.errorType.isEmpty()) {
    line += QStringLiteral(" (") + record.errorType;
    if (!record.errorCode.isEmpty()) line += QStringLiteral(", ") + record.errorCode;
    line += QLatin1Char(')');
  }
  if (!stackTrace.isEmpty()) line += QLatin1Char('\n') + stackTrace;

  const QLoggingCategory& category = categoryFor(name);
  // Tested from the highest down, so in-between levels round down: 950 is logged as a warning, and
  // anything under 800 as debug.
  if (level >= LogLevel::severe) {
    qCCritical(category).noquote() << line;
  } else if (level >= LogLevel::warning) {
    qCWarning(category).noquote() << line;
  } else if (level >= LogLevel::info) {
    qCInfo(category).noquote() << line;
  } else {
    qCDebug(category).noquote() << line;
  }

  Sinks& all = sinks();
  std::lock_guard lock(all.mutex);
  // A copy, so that a sink may add or remove sinks while it runs.
  const auto entries = all.entries;
  // The lock is held during these calls, so removeLogSink() on another thread waits for them to
  // finish. A sink removed by an earlier one in this pass is still called, from the copy.
  for (const auto& entry : entries) entry.second(record);
}

int addLogSink(std::function<void(const LogRecord&)> sink) {
  Sinks& all = sinks();
  std::lock_guard lock(all.mutex);
  const int id = all.nextId++;
  all.entries.emplace_back(id, std::move(sink));
  return id;
}

void removeLogSink(int id) {
  Sinks& all = sinks();
  std::lock_guard lock(all.mutex);
  std::erase_if(all.entries, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace talvio
