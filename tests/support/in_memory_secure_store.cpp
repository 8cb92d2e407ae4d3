/*
 * Keeps the entries in a map, and each store operation passes through enter() before touching
 * them, so a simulated failure leaves the entries unchanged.
 */
#include "support/in_memory_secure_store.h"

#include "core/security/secure_store_exception.h"

namespace talvio {

void InMemorySecureStore::enter(const QString& operation, const QString& key) {
  calls_.append(operation + QLatin1Char(' ') + key);
  if (failNext_ > 0) {
    // The countdown is checked first, so an operation on a key set to fail uses it up too.
    --failNext_;
    throw SecureStoreException(operation, key, failureDetail_);
  }
  if (failingKeys_.count(key)) throw SecureStoreException(operation, key, failureDetail_);
}

void InMemorySecureStore::clearFailures() {
  failNext_ = 0;
  failingKeys_.clear();
}

QStringList InMemorySecureStore::deletedKeys() const {
  QStringList keys;
  // remove() logs itself as "delete", so "delete a.b" yields "a.b" here.
  const QString prefix = QStringLiteral("delete ");
  for (const auto& call : calls_) {
    if (call.startsWith(prefix)) keys.append(call.mid(prefix.size()));
  }
  return keys;
}

QCoro::Task<std::optional<QString>> InMemorySecureStore::read(QString key) {
  // Throws inside the coroutine, so the caller meets the failure when awaiting the task, not at
  // the call.
  enter(QStringLiteral("read"), key);
  const auto found = entries_.constFind(key);
  if (found == entries_.constEnd()) co_return std::nullopt;
  co_return *found;
}

QCoro::Task<> InMemorySecureStore::write(QString key, QString value) {
  enter(QStringLiteral("write"), key);
  entries_.insert(key, value);
  co_return;
}

QCoro::Task<> InMemorySecureStore::remove(QString key) {
  enter(QStringLiteral("delete"), key);
  entries_.remove(key);
  co_return;
}

QCoro::Task<bool> InMemorySecureStore::containsKey(QString key) {
  enter(QStringLiteral("containsKey"), key);
  co_return entries_.contains(key);
}

}  // namespace talvio
