/*
 * Wraps the awaited store calls so that a SecureStoreException becomes a log line and a plain
 * result. The store is held by reference and `failed` by pointer across suspension, so both must
 * outlive the task; the key is copied into it.
 */
#include "features/auth/data/guarded_secure_store.h"

#include "core/diagnostics/developer_log.h"
#include "core/security/secure_store_exception.h"

namespace talvio::guardedStore {

namespace {
void logFailure(const QString& operation, const QString& key) {
  developerLog(kAuthLog, LogLevel::warning,
               QStringLiteral("secure store ") + operation + QStringLiteral(" \"") + key + QStringLiteral("\" failed"));
}
}  // namespace

QCoro::Task<std::optional<QString>> read(SecureStore& store, QString key, bool* failed) {
  // Cleared first, so a caller's stale true cannot survive a successful read.
  if (failed) *failed = false;
  try {
    std::optional<QString> value = co_await store.read(key);
    co_return value;
  } catch (const SecureStoreException&) {
    logFailure(QStringLiteral("read"), key);
  }
  // Reached only after a caught exception, since success has already returned.
  if (failed) *failed = true;
  co_return std::nullopt;
}

QCoro::Task<bool> write(SecureStore& store, QString key, QString value) {
  try {
    co_await store.write(key, std::move(value));
    co_return true;
  } catch (const SecureStoreException&) {
    logFailure(QStringLiteral("write"), key);
  }
  co_return false;
}

QCoro::Task<bool> remove(SecureStore& store, QString key) {
  try {
    co_await store.remove(key);
    co_return true;
  } catch (const SecureStoreException&) {
    logFailure(QStringLiteral("delete"), key);
  }
  co_return false;
}

}  // namespace talvio::guardedStore
